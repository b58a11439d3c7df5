// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/ContainerFields.h"

#include "platform/dshow/ffmpeg/ContainerBytes.h"
#include "platform/posix/WriteAll.h"
#include "platform/win32/win32_text.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/base64.h>
}

namespace {

// Builds tag fields as byte vectors and patches two kinds of them into finished files. The picture
// and comment builders only return bytes; the functions that take a descriptor follow the
// container's own size fields to the right place and end in a single WriteAll, so a file of the
// wrong shape is refused before anything is written. Boxes are built from the inside out, because
// AppendBox writes a size that it takes from the finished body.
constexpr DWORD kFrontCover = 3;  // FLAC's and ID3's picture type
constexpr std::size_t kId3Header = 10;

void AppendBe32(std::vector<BYTE>& bytes, DWORD value) {
  // `shift` has to be signed: the loop ends when it reaches -8.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<BYTE>(value >> shift));
}

// A box: its size (header included) and four-character type.
void AppendBox(std::vector<BYTE>& out, const char* type, const std::vector<BYTE>& body) {
  AppendBe32(out, static_cast<DWORD>(kMp4BoxHeader + body.size()));
  // Exactly four characters are taken, without the terminator, so `type` must not be shorter.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<BYTE> FullBoxBody(const std::string& text) {
  std::vector<BYTE> body(4 + text.size(), 0);  // version and flags, then the text
  std::copy(text.begin(), text.end(), body.begin() + 4);
  return body;
}

// The sizes add up from the inside: for "REPLAYGAIN_TRACK_GAIN" and "-07.03 dB", mean is 28 bytes,
// name 33 and data 25, which makes an atom of 94 with its header.
std::vector<BYTE> FreeformAtom(const std::string& name, const std::string& value) {
  std::vector<BYTE> data;
  AppendBe32(data, 1);  // type: UTF-8 text
  AppendBe32(data, 0);  // locale
  data.insert(data.end(), value.begin(), value.end());
  std::vector<BYTE> body;
  AppendBox(body, "mean", FullBoxBody("com.apple.iTunes"));
  AppendBox(body, "name", FullBoxBody(name));
  AppendBox(body, "data", data);
  std::vector<BYTE> atom;
  AppendBox(atom, "----", body);
  return atom;
}

// Adds no terminator, so a caller that needs one appends it; empty text gives the mark alone.
void AppendUtf16WithBom(std::vector<BYTE>& out, const std::string& text) {
  out.push_back(0xFF);  // little-endian byte order mark
  out.push_back(0xFE);
  for (char16_t unit : Utf8ToUtf16(text)) {
    out.push_back(static_cast<BYTE>(unit));
    out.push_back(static_cast<BYTE>(unit >> 8));
  }
}

}  // namespace

std::vector<BYTE> FlacPictureBody(const CCoverPicture& cover) {
  std::vector<BYTE> body;
  AppendBe32(body, kFrontCover);
  AppendBe32(body, static_cast<DWORD>(cover.mimeType.size()));
  body.insert(body.end(), cover.mimeType.begin(), cover.mimeType.end());
  AppendBe32(body, 0);  // no description
  // Width, height, colour depth and palette size: 0 where not known, as
  // the format allows.
  const CPictureSize size = PictureSize(cover.data);
  AppendBe32(body, static_cast<DWORD>(size.width));
  AppendBe32(body, static_cast<DWORD>(size.height));
  AppendBe32(body, 0);
  AppendBe32(body, 0);
  AppendBe32(body, static_cast<DWORD>(cover.data.size()));
  body.insert(body.end(), cover.data.begin(), cover.data.end());
  return body;
}

std::string MetadataBlockPicture(const CCoverPicture& cover) {
  const std::vector<BYTE> body = FlacPictureBody(cover);
  // AV_BASE64_SIZE counts the terminator too: 3 bytes need 5 characters. The resize below cuts it
  // off again.
  std::string text(AV_BASE64_SIZE(body.size()), '\0');
  if (!av_base64_encode(text.data(), static_cast<int>(text.size()), body.data(), static_cast<int>(body.size())))
    return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The whole moov is read, changed in memory and written back at its old offset. What lies before
// it does not move, so the media offsets stored inside moov stay right.
int AppendMp4FreeformAtoms(int fd, const std::vector<std::pair<std::string, std::string>>& tags) {
  if (tags.empty()) return 0;
  std::size_t moov = 0, moovSize = 0, fileSize = 0;
  if (int error = FindMp4Moov(fd, moov, moovSize, fileSize)) return error;
  // A longer moov would overwrite whatever followed it.
  if (moov + moovSize != fileSize) return EINVAL;

  std::vector<BYTE> box(moovSize);
  if (int error = ReadAt(fd, box.data(), box.size(), static_cast<off_t>(moov))) return error;
  if (ReadBe32(box.data()) != moovSize) return EINVAL;  // a 64-bit moov: not this muxer's
  std::vector<BYTE> atoms;
  for (const auto& [name, value] : tags) {
    const std::vector<BYTE> atom = FreeformAtom(name, value);
    atoms.insert(atoms.end(), atom.begin(), atom.end());
  }
  // moov > udta > meta (a full box: 4 bytes before its children) > ilst;
  // what is missing is made, and every box on the way grows by what is put
  // at the end of the deepest one.
  std::vector<std::size_t> parents{0};
  std::size_t udta = FindMp4Box(box, kMp4BoxHeader, box.size(), "udta");
  std::size_t insertAt = 0;
  std::vector<BYTE> insert;
  if (udta == std::string::npos) {
    // hdlr's body is 4 bytes of version and flags, 4 zeros, "mdir" and "appl", then 9 zeros: 25
    // bytes, a box of 33. The "mdir" handler marks the meta box as iTunes metadata.
    std::vector<BYTE> ilst, meta, hdlr(4, 0);
    AppendBe32(hdlr, 0);
    hdlr.insert(hdlr.end(), {'m', 'd', 'i', 'r', 'a', 'p', 'p', 'l'});
    hdlr.insert(hdlr.end(), 9, 0);
    AppendBox(ilst, "ilst", atoms);
    meta.assign(4, 0);
    AppendBox(meta, "hdlr", hdlr);
    meta.insert(meta.end(), ilst.begin(), ilst.end());
    std::vector<BYTE> metaBox;
    AppendBox(metaBox, "meta", meta);
    AppendBox(insert, "udta", metaBox);
    // A new udta goes to the end of moov, so moov is the only box that grows.
    insertAt = box.size();
  } else {
    parents.push_back(udta);
    const std::size_t udtaEnd = udta + ReadBe32(&box[udta]);
    const std::size_t meta = FindMp4Box(box, udta + kMp4BoxHeader, udtaEnd, "meta");
    if (meta == std::string::npos) return EINVAL;
    parents.push_back(meta);
    const std::size_t metaEnd = meta + ReadBe32(&box[meta]);
    const std::size_t ilst = FindMp4Box(box, meta + kMp4BoxHeader + 4, metaEnd, "ilst");
    if (ilst == std::string::npos) {
      AppendBox(insert, "ilst", atoms);
      insertAt = metaEnd;
    } else {
      parents.push_back(ilst);
      insert = atoms;
      // The new atoms follow those already in ilst; none is looked up or replaced.
      insertAt = ilst + ReadBe32(&box[ilst]);
    }
  }
  // The sizes are raised before the insertion, while the positions in `parents` still fit the
  // bytes. One atom of 94 bytes adds 94 to each enclosing box.
  for (std::size_t parent : parents)
    WriteBe32(&box[parent], ReadBe32(&box[parent]) + static_cast<DWORD>(insert.size()));
  box.insert(box.begin() + static_cast<std::ptrdiff_t>(insertAt), insert.begin(), insert.end());
  return WriteAll(fd, box.data(), box.size(), static_cast<off_t>(moov));
}

std::vector<BYTE> Id3CommentFrame(const std::string& comment) {
  std::vector<BYTE> body;
  body.push_back(1);  // UTF-16 with a byte order mark
  body.insert(body.end(), {'u', 'n', 'd'});
  AppendUtf16WithBom(body, "");  // the description, then its terminator
  // The terminator is one UTF-16 unit, hence two zero bytes.
  body.insert(body.end(), {0, 0});
  AppendUtf16WithBom(body, comment);
  std::vector<BYTE> frame{'C', 'O', 'M', 'M'};
  // ID3v2.3 stores a frame's size as a plain 32-bit number without the 10-byte header: "Hi" gives
  // a body of 14 and a frame of 24 bytes.
  AppendBe32(frame, static_cast<DWORD>(body.size()));
  frame.insert(frame.end(), {0, 0});  // flags
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

int PutId3FrameInPadding(int fd, const std::vector<BYTE>& frame) {
  BYTE header[kId3Header];
  if (int error = ReadAt(fd, header, sizeof header, 0)) return error;
  // Only version 2.3 is taken: 2.4 has syncsafe frame sizes, which the walk below would misread.
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] != 3) return EINVAL;
  // The tag's size is syncsafe: 7 bits a byte.
  std::size_t tagSize = 0;
  // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257. The tag's own header is not counted in it.
  for (int i = 6; i < 10; ++i) tagSize = tagSize << 7 | (header[i] & 0x7Fu);
  const std::size_t tagEnd = kId3Header + tagSize;
  std::size_t at = kId3Header;
  for (;;) {
    if (at + kId3Header > tagEnd) break;
    BYTE frameHeader[kId3Header];
    if (int error = ReadAt(fd, frameHeader, sizeof frameHeader, static_cast<off_t>(at))) return error;
    if (frameHeader[0] == 0) break;  // the padding
    at += kId3Header + ReadBe32(frameHeader + 4);
  }
  // A frame's size can carry `at` past the end of the tag; testing that first keeps the unsigned
  // subtraction from wrapping.
  if (at > tagEnd || tagEnd - at < frame.size()) return ENOSPC;
  return WriteAll(fd, frame.data(), frame.size(), static_cast<off_t>(at));
}
