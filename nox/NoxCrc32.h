// CRC-32 of ISO-HDLC (the one of zlib and PNG): reflected polynomial
// 0xEDB88320, initial value 0xFFFFFFFF, result complemented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nox {

// The raw table-driven step over Length bytes, without the initial value
// or the final complement; a nil Data gives Crc unchanged.
uint32_t Crc32Update(uint32_t Crc, const void* Data, size_t Length);
// The CRC-32 of a buffer.
uint32_t Crc32Of(const void* Data, size_t Length);
// The CRC-32 of the text's UTF-16 little-endian code units (no terminator).
uint32_t Crc32OfText(const std::string& Text);
// The CRC-32 of a stream's bytes from its position to its end, read in
// pieces of 65535 bytes; 0 when a read fails.
uint32_t Crc32OfStream(std::FILE* Stream);
// The table is built once before first use; kept for the start-up order.
void Crc32BuildTable();

}  // namespace nox
