#include "writers.h"

#include <cstdio>
#include <map>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace resgen {
namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// BITMAPINFOHEADER for an uncompressed bitmap; the height is passed as stored.
void PutInfoHeader(std::vector<uint8_t>& b, int width, int storedHeight, int bits, uint32_t imageBytes,
                   uint32_t coloursUsed) {
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(storedHeight));
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bits));
    Put32(b, 0);  // BI_RGB
    Put32(b, imageBytes);
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    Put32(b, coloursUsed);
    Put32(b, 0);
}

uint32_t RowBytes(int width, int bits) { return ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4; }

// BITMAPFILEHEADER followed by the info header, palette and pixels already in `body`.
std::vector<uint8_t> WithFileHeader(const std::vector<uint8_t>& body, uint32_t pixelOffsetInBody) {
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    Put32(f, static_cast<uint32_t>(14 + body.size()));
    Put32(f, 0);
    Put32(f, 14 + pixelOffsetInBody);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

struct Box {
    std::vector<uint32_t> bins;  // 15-bit colour keys with a count each
    uint64_t weight = 0;
};

}  // namespace

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

bool ExactPalette(const Image8& img, int maxColours, Indexed& out) {
    std::map<uint32_t, uint8_t> seen;
    out.width = img.width;
    out.height = img.height;
    out.index.assign(static_cast<size_t>(img.width) * img.height, 0);
    out.palette.clear();
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.Px(x, y);
            uint32_t key = (p[0] << 16) | (p[1] << 8) | p[2];
            auto it = seen.find(key);
            if (it == seen.end()) {
                if (static_cast<int>(seen.size()) == maxColours) return false;
                it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
                out.palette.push_back({p[0], p[1], p[2]});
            }
            out.index[static_cast<size_t>(y) * img.width + x] = it->second;
        }
    }
    return true;
}

Indexed Quantize(const Image8& img, int colours, bool dither) {
    std::vector<uint32_t> histogram(32768, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.Px(x, y);
            ++histogram[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
        }
    std::vector<Box> boxes(1);
    for (uint32_t k = 0; k < 32768; ++k)
        if (histogram[k]) {
            boxes[0].bins.push_back(k);
            boxes[0].weight += histogram[k];
        }
    auto channel = [](uint32_t key, int c) { return (key >> (10 - 5 * c)) & 31; };
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the heaviest box that still has more than one colour along its widest channel.
        int pick = -1;
        uint64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].bins.size() < 2) continue;
            uint32_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
            for (uint32_t k : boxes[i].bins)
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], channel(k, c));
                    hi[c] = std::max(hi[c], channel(k, c));
                }
            uint32_t range = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
            uint64_t score = boxes[i].weight * (range + 1);
            if (score > best) {
                best = score;
                pick = static_cast<int>(i);
            }
        }
        if (pick < 0) break;
        Box& b = boxes[pick];
        uint32_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (uint32_t k : b.bins)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], channel(k, c));
                hi[c] = std::max(hi[c], channel(k, c));
            }
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        std::sort(b.bins.begin(), b.bins.end(),
                  [&](uint32_t a, uint32_t c) { return channel(a, axis) < channel(c, axis); });
        uint64_t acc = 0;
        size_t cut = 1;
        for (; cut < b.bins.size(); ++cut) {
            acc += histogram[b.bins[cut - 1]];
            if (acc * 2 >= b.weight) break;
        }
        cut = std::clamp<size_t>(cut, 1, b.bins.size() - 1);
        Box other;
        other.bins.assign(b.bins.begin() + static_cast<long>(cut), b.bins.end());
        b.bins.resize(cut);
        b.weight = 0;
        for (uint32_t k : b.bins) b.weight += histogram[k];
        for (uint32_t k : other.bins) other.weight += histogram[k];
        boxes.push_back(std::move(other));
    }
    Indexed out;
    out.width = img.width;
    out.height = img.height;
    for (const Box& b : boxes) {
        double s[3] = {0, 0, 0};
        for (uint32_t k : b.bins)
            for (int c = 0; c < 3; ++c) s[c] += (channel(k, c) * 8 + 4) * static_cast<double>(histogram[k]);
        auto avg = [&](int c) { return static_cast<uint8_t>(std::clamp(s[c] / b.weight + 0.5, 0.0, 255.0)); };
        out.palette.push_back({avg(0), avg(1), avg(2)});
    }
    std::vector<int> nearest(32768, -1);
    auto lookup = [&](int r, int g, int b) {
        uint32_t key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        if (nearest[key] < 0) {
            int best = 0, bestD = 1 << 30;
            for (size_t i = 0; i < out.palette.size(); ++i) {
                int dr = out.palette[i].r - (r | 4), dg = out.palette[i].g - (g | 4), db = out.palette[i].b - (b | 4);
                int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestD) {
                    bestD = d;
                    best = static_cast<int>(i);
                }
            }
            nearest[key] = best;
        }
        return nearest[key];
    };
    out.index.resize(static_cast<size_t>(img.width) * img.height);
    std::vector<float> err(static_cast<size_t>(img.width + 2) * 2 * 3, 0.0f);
    auto E = [&](int row, int x, int c) -> float& { return err[((row & 1) * (img.width + 2) + x + 1) * 3 + c]; };
    for (int y = 0; y < img.height; ++y) {
        for (int x = -1; x <= img.width; ++x)
            for (int c = 0; c < 3; ++c) E(y + 1, x, c) = 0;
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.Px(x, y);
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = std::clamp(p[c] + (dither ? E(y, x, c) : 0.0f), 0.0f, 255.0f);
            int i = lookup(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
            out.index[static_cast<size_t>(y) * img.width + x] = static_cast<uint8_t>(i);
            if (!dither) continue;
            const PaletteEntry& q = out.palette[i];
            float e[3] = {v[0] - q.r, v[1] - q.g, v[2] - q.b};
            for (int c = 0; c < 3; ++c) {
                E(y, x + 1, c) += e[c] * 7 / 16;
                E(y + 1, x - 1, c) += e[c] * 3 / 16;
                E(y + 1, x, c) += e[c] * 5 / 16;
                E(y + 1, x + 1, c) += e[c] * 1 / 16;
            }
        }
    }
    return out;
}

bool WriteBmp24(const std::string& path, const Image8& img) {
    uint32_t row = RowBytes(img.width, 24);
    std::vector<uint8_t> body;
    PutInfoHeader(body, img.width, img.height, 24, row * img.height, 0);
    for (int y = img.height - 1; y >= 0; --y) {
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.Px(x, y);
            body.push_back(p[2]);
            body.push_back(p[1]);
            body.push_back(p[0]);
        }
        for (uint32_t pad = img.width * 3; pad < row; ++pad) body.push_back(0);
    }
    return WriteFileBytes(path, WithFileHeader(body, 40));
}

bool WriteBmpIndexed(const std::string& path, const Indexed& img, int bitsPerPixel) {
    uint32_t entries = 1u << bitsPerPixel;
    if (img.palette.size() > entries) {
        std::fprintf(stderr, "%s: %zu colours do not fit %d bits\n", path.c_str(), img.palette.size(), bitsPerPixel);
        return false;
    }
    uint32_t row = RowBytes(img.width, bitsPerPixel);
    std::vector<uint8_t> body;
    PutInfoHeader(body, img.width, img.height, bitsPerPixel, row * img.height, entries);
    for (uint32_t i = 0; i < entries; ++i) {
        PaletteEntry e = i < img.palette.size() ? img.palette[i] : PaletteEntry{0, 0, 0};
        body.push_back(e.b);
        body.push_back(e.g);
        body.push_back(e.r);
        body.push_back(0);
    }
    uint32_t pixelOffset = static_cast<uint32_t>(body.size());
    for (int y = img.height - 1; y >= 0; --y) {
        std::vector<uint8_t> line(row, 0);
        for (int x = 0; x < img.width; ++x) {
            uint8_t v = img.index[static_cast<size_t>(y) * img.width + x];
            if (bitsPerPixel == 8) {
                line[x] = v;
            } else {
                line[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
            }
        }
        body.insert(body.end(), line.begin(), line.end());
    }
    return WriteFileBytes(path, WithFileHeader(body, pixelOffset));
}

bool WriteJpeg(const std::string& path, const Image8& img, int quality) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults give a baseline, sequential, Huffman-coded JFIF file; no progression is asked for.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.Px(0, static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

namespace {
int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
}  // namespace

bool WriteGif(const std::string& path, const Indexed& img) {
    // Encoded into memory and written like every other file, with ordinary permissions.
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, GifAppend, &error);
    if (!gif) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), GifErrorString(error));
        return false;
    }
    int bits = 1;
    while ((1u << bits) < img.palette.size()) ++bits;
    std::vector<GifColorType> colours(1u << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < img.palette.size(); ++i)
        colours[i] = GifColorType{img.palette[i].r, img.palette[i].g, img.palette[i].b};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    bool ok = map && EGifPutScreenDesc(gif, img.width, img.height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, img.width, img.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(img.width));
    for (int y = 0; ok && y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) line[x] = img.index[static_cast<size_t>(y) * img.width + x];
        ok = EGifPutLine(gif, line.data(), img.width) == GIF_OK;
    }
    if (map) GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) std::fprintf(stderr, "%s: GIF write failed\n", path.c_str());
    return ok && WriteFileBytes(path, bytes);
}

namespace {
void PngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
}  // namespace

std::vector<uint8_t> EncodePng(const Image8& img) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 img.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) png_write_row(png, img.Px(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WritePng(const std::string& path, const Image8& img) {
    std::vector<uint8_t> bytes = EncodePng(img);
    return !bytes.empty() && WriteFileBytes(path, bytes);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    std::vector<uint8_t> b;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    PutTag(b, "RIFF");
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, static_cast<uint32_t>(sampleRate));
    Put32(b, static_cast<uint32_t>(sampleRate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return WriteFileBytes(path, b);
}

bool WriteIco(const std::string& path, const std::vector<Image8>& images) {
    std::vector<std::vector<uint8_t>> blobs;
    for (const Image8& img : images) {
        std::vector<uint8_t> blob;
        if (img.width >= 256) {
            blob = EncodePng(img);
        } else {
            uint32_t maskRow = RowBytes(img.width, 1);
            uint32_t pixelBytes = static_cast<uint32_t>(img.width) * img.height * 4;
            PutInfoHeader(blob, img.width, img.height * 2, 32, pixelBytes + maskRow * img.height, 0);
            for (int y = img.height - 1; y >= 0; --y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* p = img.Px(x, y);
                    blob.push_back(p[2]);
                    blob.push_back(p[1]);
                    blob.push_back(p[0]);
                    blob.push_back(p[3]);
                }
            // The AND mask: a set bit marks a transparent pixel.
            for (int y = img.height - 1; y >= 0; --y) {
                std::vector<uint8_t> line(maskRow, 0);
                for (int x = 0; x < img.width; ++x)
                    if (img.Px(x, y)[3] == 0) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                blob.insert(blob.end(), line.begin(), line.end());
            }
        }
        if (blob.empty()) return false;
        blobs.push_back(std::move(blob));
    }
    std::vector<uint8_t> f;
    Put16(f, 0);
    Put16(f, 1);  // icon
    Put16(f, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        f.push_back(images[i].width >= 256 ? 0 : static_cast<uint8_t>(images[i].width));
        f.push_back(images[i].height >= 256 ? 0 : static_cast<uint8_t>(images[i].height));
        f.push_back(0);  // no palette
        f.push_back(0);
        Put16(f, 1);   // planes
        Put16(f, 32);  // bits a pixel
        Put32(f, static_cast<uint32_t>(blobs[i].size()));
        Put32(f, offset);
        offset += static_cast<uint32_t>(blobs[i].size());
    }
    for (const auto& blob : blobs) f.insert(f.end(), blob.begin(), blob.end());
    return WriteFileBytes(path, f);
}

}  // namespace resgen
