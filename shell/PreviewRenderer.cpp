#include "shell/PreviewRenderer.h"

#include <utility>

namespace vx {

namespace {

// Spare stacks kept for later requests: the one delivered last and one
// rendering make two; more only when requests come faster than renders end.
constexpr size_t kMaxSpareStacks = 2;

}  // namespace

TPreviewRenderer::TPreviewRenderer(QObject* parent) : QThread(parent) {
  // Queued: the render thread emits, the GUI thread delivers.
  connect(this, &TPreviewRenderer::ResultReady, this, [this] { Deliver(); }, Qt::QueuedConnection);
  start();
}

TPreviewRenderer::~TPreviewRenderer() { Stop(); }

std::unique_ptr<TEffectsManager> TPreviewRenderer::TakeSpareLocked() {
  if (spare_.empty()) return std::make_unique<TEffectsManager>();
  std::unique_ptr<TEffectsManager> s = std::move(spare_.back());
  spare_.pop_back();
  return s;
}

void TPreviewRenderer::RecycleLocked(std::unique_ptr<TEffectsManager> stack) {
  if (stack && spare_.size() < kMaxSpareStacks) spare_.push_back(std::move(stack));
}

uint64_t TPreviewRenderer::Request(TBitmap32 source, const TEffectsManager& stack, int previewWidth) {
  TJob job;
  job.Generation = ++requested_;
  job.Cancel = std::make_shared<std::atomic<bool>>(false);
  job.Source = std::move(source);
  job.PreviewWidth = previewWidth;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stop_) {
      delivered_ = requested_;
      return job.Generation;
    }
    // A request still waiting is replaced; its stack is reused.
    if (waiting_) {
      job.Stack = std::move(waiting_->Stack);
      waiting_.reset();
    }
    if (!job.Stack) job.Stack = TakeSpareLocked();
    if (running_) running_->store(true);
  }
  // The copy is made here, on the GUI thread, where the document's stack lives.
  job.Stack->CopyStackFrom(stack);
  {
    std::lock_guard<std::mutex> lock(m_);
    waiting_ = std::move(job);
  }
  cv_.notify_all();
  return requested_;
}

void TPreviewRenderer::run() {
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return stop_ || waiting_.has_value(); });
      if (stop_) return;
      job = std::move(*waiting_);
      waiting_.reset();
      running_ = job.Cancel;
    }
    if (BeforeRenderForTesting) BeforeRenderForTesting(job.Generation);
    TPreviewResult result;
    result.Generation = job.Generation;
    result.Image = std::move(job.Source);
    TRenderContext context;
    context.PreviewWidth = job.PreviewWidth;
    context.Cancel = job.Cancel.get();
    context.Status = &result.Status;
    try {
      job.Stack->OnPaint(result.Image, context);
    } catch (const std::exception&) {
      result.Error = std::current_exception();
    }
    // A render whose flag was raised is never shown, even when it got to
    // its end: a newer request (or the end) is waiting.
    const bool cancelled = job.Cancel->load();
    if (AfterRenderForTesting) AfterRenderForTesting(job.Generation, cancelled);
    {
      std::lock_guard<std::mutex> lock(m_);
      running_.reset();
      if (cancelled) {
        RecycleLocked(std::move(job.Stack));
        continue;
      }
      result.Stack = std::move(job.Stack);
      if (finished_) RecycleLocked(std::move(finished_->Stack));
      finished_ = std::move(result);
    }
    cv_.notify_all();
    emit ResultReady();
  }
}

void TPreviewRenderer::Deliver() {
  std::optional<TPreviewResult> result;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!finished_) return;
    result = std::move(finished_);
    finished_.reset();
    if (result->Generation != requested_) {
      RecycleLocked(std::move(result->Stack));
      return;
    }
  }
  delivered_ = result->Generation;
  if (OnResult) OnResult(*result);
  std::lock_guard<std::mutex> lock(m_);
  RecycleLocked(std::move(result->Stack));
}

void TPreviewRenderer::WaitIdle() {
  if (!Pending()) return;
  {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return stop_ || (finished_ && finished_->Generation == requested_); });
    if (stop_) return;
  }
  Deliver();
}

void TPreviewRenderer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    if (running_) running_->store(true);
    waiting_.reset();
  }
  cv_.notify_all();
  wait();
  std::lock_guard<std::mutex> lock(m_);
  finished_.reset();
  delivered_ = requested_;
}

}  // namespace vx
