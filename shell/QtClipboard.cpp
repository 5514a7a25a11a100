/*
 * Gives format names numeric identifiers and moves bytes between those formats and the desktop
 * clipboard. Lookups and transfers turn the number back into its name through the map, then use
 * the name as the MIME type, so a format must be registered with the adapter before it can be read
 * or written.
 */
#include "shell/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace vx {

namespace {
constexpr TClipboardFormat kFirstFormat = 0xC000;

// The cast gives null both with no application and with a plain QCoreApplication, so callers test
// one pointer.
QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }
}  // namespace

TClipboardFormat TQtClipboard::RegisterFormat(const std::string& Name) {
  if (Name.empty()) return 0;
  auto it = mFormats.find(Name);
  if (it != mFormats.end()) return it->second;
  // Names are never removed, so the map's size is the next free offset: the first name gets
  // 0xC000, the second 0xC001.
  TClipboardFormat f = kFirstFormat + TClipboardFormat(mFormats.size());
  mFormats.emplace(Name, f);
  return f;
}

std::string TQtClipboard::FormatName(TClipboardFormat Format) const {
  for (const auto& [name, f] : mFormats)
    if (f == Format) return name;
  return {};
}

bool TQtClipboard::HasFormat(TClipboardFormat Format) const {
  std::string name = FormatName(Format);
  QClipboard* board = Board();
  if (name.empty() || !board) return false;
  const QMimeData* data = board->mimeData();
  return data && data->hasFormat(QString::fromStdString(name));
}

bool TQtClipboard::GetData(TClipboardFormat Format, size_t MaxBytes, std::string& Data) const {
  Data.clear();
  std::string name = FormatName(Format);
  QClipboard* board = Board();
  if (name.empty() || !board) return false;
  const QMimeData* mime = board->mimeData();
  if (!mime || !mime->hasFormat(QString::fromStdString(name))) return false;
  QByteArray bytes = mime->data(QString::fromStdString(name));
  // Data over the limit is refused whole, not cut short, and Data stays empty.
  if (size_t(bytes.size()) > MaxBytes) return false;
  Data.assign(bytes.constData(), size_t(bytes.size()));
  return true;
}

bool TQtClipboard::SetData(TClipboardFormat Format, const std::string& Data) {
  std::string name = FormatName(Format);
  QClipboard* board = Board();
  if (name.empty() || !board) return false;
  // Setting new MIME data replaces the clipboard's previous contents, including other formats.
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QString::fromStdString(name), QByteArray(Data.data(), qsizetype(Data.size())));
  board->setMimeData(mime.release());  // the clipboard takes ownership
  return true;
}

TQtClipboard& ProgramClipboard() {
  static TQtClipboard clipboard;
  return clipboard;
}

}  // namespace vx
