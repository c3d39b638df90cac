/*
 * Turns an image into a complete PNG in memory, then writes it out in one go. The distinct pixel
 * values are counted first, to choose between palette and RGB; the scanlines are then built,
 * compressed in one piece with zlib and wrapped in chunks. The file is opened only once
 * compression has succeeded, so a failure there leaves an existing file untouched.
 */
#include "png.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace shots {

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes &out, uint32_t v) {
   for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<unsigned char>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void chunk(Bytes &out, const char type[4], const Bytes &data) {
   put32(out, static_cast<uint32_t>(data.size()));
   // The CRC starts here, after the length, because PNG leaves the length out of it.
   const size_t start = out.size();
   out.insert(out.end(), type, type + 4);
   out.insert(out.end(), data.begin(), data.end());
   put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

bool write_png(const std::string &path, const e2e::Image &img) {
   std::map<uint32_t, unsigned char> index;
   for (uint32_t p : img.px) {
      // Stops at 257 distinct values: enough to rule out a palette, and the map stays small on a
      // picture with many colours.
      if (index.size() > 256)
         break;
      index.emplace(p, 0);
   }
   const bool indexed = index.size() <= 256;

   // Scanlines, each behind filter byte 0 (none).
   Bytes raw;
   Bytes palette;
   if (indexed) {
      for (auto &entry : index) {
         // The palette's size so far gives the next index: the third value finds 6 bytes there and
         // gets 2.
         entry.second = static_cast<unsigned char>(palette.size() / 3);
         palette.push_back(static_cast<unsigned char>(entry.first >> 16));
         palette.push_back(static_cast<unsigned char>(entry.first >> 8));
         palette.push_back(static_cast<unsigned char>(entry.first));
      }
   }
   raw.reserve(size_t(img.h) * (1 + size_t(img.w) * (indexed ? 1 : 3)));
   for (int y = 0; y < img.h; y++) {
      raw.push_back(0);
      for (int x = 0; x < img.w; x++) {
         const uint32_t p = img.at(x, y);
         if (indexed) {
            raw.push_back(index[p]);
         } else {
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
         }
      }
   }
   // This is zlib's worst case; compress2 replaces it with the real size, to which the buffer is
   // then cut.
   uLongf packed_size = compressBound(uLong(raw.size()));
   Bytes packed(packed_size);
   if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK)
      return false;
   packed.resize(packed_size);

   Bytes header;
   put32(header, static_cast<uint32_t>(img.w));
   put32(header, static_cast<uint32_t>(img.h));
   header.push_back(8);               // bits per sample or index
   header.push_back(indexed ? 3 : 2); // colour type: palette or RGB
   header.push_back(0);               // deflate
   header.push_back(0);               // adaptive filtering
   header.push_back(0);               // no interlace

   Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
   chunk(file, "IHDR", header);
   if (indexed)
      chunk(file, "PLTE", palette);
   chunk(file, "IDAT", packed);
   chunk(file, "IEND", {});

   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return false;
   // The file is closed even after a short write, and flushing on close can fail too, so both
   // results count.
   const bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
   return fclose(f) == 0 && written;
}

} // namespace shots
