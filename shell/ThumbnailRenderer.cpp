/*
 * Renders gallery thumbnails on a worker thread, while the gallery is read and changed on the
 * thread TSyncCaller belongs to. The worker hands each such step to Call, which queues it, wakes
 * Drain on that thread and blocks until it has run. For each waiting item, run reads the state and
 * file name, marks the item in progress, loads and renders the preset without the gallery, then
 * publishes the result in one more call. A false from Call ends the run.
 */
#include "shell/ThumbnailRenderer.h"

#include <exception>
#include <QMetaObject>

#include "platform/ImageHelpers.h"
#include "platform/Paths.h"

namespace vx {

// --- synchronised calls -------------------------------------------------------------------------

TSyncCaller::TSyncCaller(QObject* parent) : QObject(parent) {}

TSyncCaller::~TSyncCaller() { Close(); }

bool TSyncCaller::Call(const std::function<void()>& fn) {
  // Queuing here would wait for a Drain that this same thread has to run, so fn is called
  // directly.
  if (QThread::currentThread() == thread()) {
    if (IsClosed()) return false;
    try {
      fn();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  auto job = std::make_shared<TJob>();
  job->Fn = fn;
  {
    std::lock_guard<std::mutex> lock(m_);
    // Test and push share one lock: a job is either refused here or seen by Close, so it can't be
    // left waiting.
    if (closed_) return false;
    pending_.push_back(job);
  }
  QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(m_);
  // fn may use the caller's locals by reference, because Call stays here until the job has run or
  // Close has dropped it.
  cv_.wait(lock, [&] { return job->Finished; });
  return job->Ok;
}

void TSyncCaller::Drain() {
  for (;;) {
    std::shared_ptr<TJob> job;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (pending_.empty()) return;
      job = pending_.front();
      pending_.pop_front();
    }
    bool ok = true;
    try {
      // Runs without m_ held: fn may itself reach Call or IsClosed on this thread, and those lock
      // m_ again.
      job->Fn();
    } catch (const std::exception&) {
      ok = false;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      job->Ok = ok;
      job->Finished = true;
    }
    cv_.notify_all();
  }
}

void TSyncCaller::Close() {
  {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    for (auto& job : pending_) {
      job->Finished = true;
      job->Ok = false;
    }
    pending_.clear();
  }
  cv_.notify_all();
}

bool TSyncCaller::IsClosed() const {
  std::lock_guard<std::mutex> lock(m_);
  return closed_;
}

// --- the renderer -------------------------------------------------------------------------------

TBitmap32 MakeGalleryThumbnail(TBitmap32& render) {
  TBitmap32 thumb(kThumbWidth, kThumbHeight);
  thumb.Clear(0xFF1E1E1Eu);
  if (render.Empty()) return thumb;
  // Changes the caller's bitmap in place; run can pass previewImg_ because it is filled again for
  // the next item.
  ResizeBitmap32(&render, kThumbWidth, kThumbHeight, true);
  thumb.Draw((kThumbWidth - render.Width()) / 2, (kThumbHeight - render.Height()) / 2, render);
  return thumb;
}

TBitmap32 MakeGalleryPlaceholder(const TBitmap32* photo) {
  TBitmap32 placeholder(kThumbWidth, kThumbHeight);
  placeholder.Clear(kThumbGround);
  if (photo && !photo->Empty()) {
    TBitmap32 small;
    ResizeBitmap32(photo, &small, kThumbWidth, true, kThumbHeight);
    small.DrawMode = TDrawMode::dmOpaque;
    placeholder.Draw((kThumbWidth - small.Width()) / 2, (kThumbHeight - small.Height()) / 2, small);
  }
  return placeholder;
}

TUpdaterCurrPresetPage::TUpdaterCurrPresetPage(TRendererGalleryAccess access, std::shared_ptr<const TBitmap32> photo,
                                               int previewWidth, QObject* parent)
    : QThread(parent),
      access_(std::move(access)),
      photo_(std::move(photo)),
      previewWidth_(previewWidth),
      effects_(std::make_unique<TEffectsManager>()) {}

TUpdaterCurrPresetPage::~TUpdaterCurrPresetPage() {
  Stop();
  // Only after Stop has waited for the thread, which uses effects_ until run returns.
  if (effects_) effects_->Clear();
}

void TUpdaterCurrPresetPage::Stop() {
  cancel_.store(true);
  // Must come before wait: the worker may be blocked in Call, and this thread can't run Drain
  // while it waits here, so both would hang. Closing fails the queued job, which also keeps a
  // render cut short by cancel_ from being published.
  caller_.Close();
  requestInterruption();
  wait();
}

void TUpdaterCurrPresetPage::run() {
  TRenderContext context;
  context.PreviewWidth = previewWidth_;
  context.Cancel = &cancel_;
  int count = 0;
  if (!caller_.Call([&] {
        IPresetGallery* g = access_.Gallery ? access_.Gallery() : nullptr;
        count = g ? g->ItemCount() : 0;
      }))
    return;
  imageCount_ = count;
  // The category seen at the last publish step; until the first publish it
  // is the category this thread renders, so that items skipped at the start
  // (already done) do not read as a category switch.
  std::string currentCategory = CategoryStartName;
  for (int i = 0; i < count; ++i) {
    bool needExit = false;
    if (!caller_.Call([&] { needExit = access_.StopFlag && access_.StopFlag(); }) || needExit) return;
    if (i > 0 && currentCategory != CategoryStartName) return;
    int state = 0;
    std::string fileName;
    bool exists = false;
    if (!caller_.Call([&] {
          // Fetched again inside each call, as the gallery may have gone or been refilled since
          // the last one.
          IPresetGallery* g = access_.Gallery ? access_.Gallery() : nullptr;
          if (!g || i >= g->ItemCount()) return;
          exists = true;
          state = g->ItemState(i);
          fileName = ChangeFileExt(g->ItemFileName(i), ".eff");
        }))
      return;
    if (!exists) return;  // the gallery was emptied under us
    if (state != 0) continue;
    if (!caller_.Call([&] {
          if (IPresetGallery* g = access_.Gallery ? access_.Gallery() : nullptr)
            if (i < g->ItemCount()) g->SetItemState(i, 1);
        }))
      return;

    // A preset that cannot be loaded (missing, or not a preset) is not
    // rendered with whatever the stack held before: the item gets no
    // thumbnail and goes back to waiting, so the next refill retries it.
    bool loaded = false;
    effects_->Clear();
    if (FileExists(fileName)) {
      try {
        effects_->LoadPresetFromFile(fileName);
        loaded = true;
      } catch (const std::exception&) {
        loaded = false;
      }
    }
    TBitmap32 thumb;
    bool haveThumb = false;
    TRenderStatus status;
    context.Status = &status;
    if (loaded) {
      try {
        // GetPreview's render, from the thread's own photo.
        const int w = (W == -1 && H == -1) ? 160 : W;
        const int h = (W == -1 && H == -1) ? 160 : H;
        if (photo_ && !photo_->Empty()) {
          // Every item starts from the same reduced photo: reduce it once
          // per run (a full-size photo is large) and copy it per item.
          if (reducedPhoto_.Empty()) ResizeBitmap32(photo_.get(), &reducedPhoto_, w, true, h);
          previewImg_ = reducedPhoto_;
          effects_->OnPaint(previewImg_, context);
        } else {
          previewImg_.SetSize(0, 0);
        }
        thumb = MakeGalleryThumbnail(previewImg_);
        haveThumb = true;
      } catch (const std::exception&) {
        haveThumb = false;
      }
      // A render that threw is counted too; a preset that didn't load is not.
      rendered_.fetch_add(1);
    }
    if (AfterRenderForTesting) AfterRenderForTesting(i);

    if (!caller_.Call([&] {
          currentCategory = access_.ShownCategory ? access_.ShownCategory() : std::string();
          if (!status.Ok() && access_.ReportFailures) access_.ReportFailures(status);
          IPresetGallery* g = access_.Gallery ? access_.Gallery() : nullptr;
          if (!g) return;
          // The gallery may have been refilled during the render, so index i alone doesn't
          // identify the item. Category, range and file name must all still match, or the
          // thumbnail would land on another preset.
          if (currentCategory == CategoryStartName && i < g->ItemCount() &&
              ChangeFileExt(g->ItemFileName(i), ".eff") == fileName) {
            // A preset that loaded but whose render threw takes neither branch: it keeps state 1,
            // and a later run skips it because it handles state 0 only.
            if (haveThumb) {
              g->SetThumbnail(i, thumb);
              g->SetItemState(i, 2);
            } else if (!loaded) {
              g->SetItemState(i, 0);
            }
          }
          g->Invalidate();
        }))
      return;
  }
}

}  // namespace vx
