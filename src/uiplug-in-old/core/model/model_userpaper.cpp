// The user-defined papers of the process-wide custom-form block, and the
// custom-size limits they are checked against.
#include "model_userpaper.h"

#include "model_cache.h"
#include "model_custom_forms.h"
#include "model_lookup.h"
#include "number_text.h"

#include <win/memory.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

constexpr int kLockAttempts = 10;
constexpr int kShortNameLength = 12;

// The locked block and its records; unlocks when it goes.
class LockedForms {
 public:
  LockedForms() : lock_(), handle_(GetCustomFormBlock()) {
    for (int i = 0; handle_ && !data_ && i < kLockAttempts; ++i) data_ = static_cast<BYTE*>(GlobalLock(handle_));
    if (data_) {
      size_t size = GlobalSize(handle_);
      std::memcpy(&header_, data_, sizeof(header_));
      size_t room = size < sizeof(header_) ? 0 : (size - sizeof(header_)) / sizeof(CustomFormRecord);
      // A count that claims more records than the block holds is cut.
      count_ = header_.wCount < room ? header_.wCount : static_cast<WORD>(room);
    }
  }
  ~LockedForms() {
    if (data_) GlobalUnlock(handle_);
  }
  LockedForms(const LockedForms&) = delete;
  LockedForms& operator=(const LockedForms&) = delete;

  bool ok() const { return data_ != nullptr; }
  WORD count() const { return count_; }
  WORD highestId() const { return header_.wHighestId; }
  CustomFormRecord at(int i) const {
    CustomFormRecord r;
    std::memcpy(&r, data_ + sizeof(header_) + static_cast<size_t>(i) * sizeof(CustomFormRecord), sizeof(r));
    r.szName[63] = 0;
    return r;
  }

 private:
  CustomFormBlockLock lock_;
  HGLOBAL handle_;
  BYTE* data_ = nullptr;
  CustomFormHeader header_{};
  WORD count_ = 0;
};

bool Inside(const UserSizeLimits* limits, const CustomFormRecord& r) {
  if (!limits) return true;
  return limits->minWidth <= r.wWidth && r.wWidth <= limits->maxWidth && limits->minHeight <= r.wHeight &&
         r.wHeight <= limits->maxHeight;
}

void DisplayName(const CustomFormRecord& r, LPWSTR out) {
  if (r.wKind == 2) {
    StringCchCopyW(out, kPaperDisplayNameLength, r.szName);
    return;
  }
  WCHAR name[kShortNameLength + 1] = {};
  StringCchCopyNW(name, kShortNameLength + 1, r.szName, kShortNameLength);
  WCHAR w[kFixedPointTextLength] = {};
  WCHAR h[kFixedPointTextLength] = {};
  if (r.wKind == 1) {
    FormatFixedPointNumber(w, kFixedPointTextLength, (r.wWidth * 1000u + 1270u) / 2540u, 2);
    FormatFixedPointNumber(h, kFixedPointTextLength, (r.wHeight * 1000u + 1270u) / 2540u, 2);
    StringCchPrintfW(out, kPaperDisplayNameLength, u"%s %s x %sin", name, w, h);
  } else {
    FormatFixedPointNumber(w, kFixedPointTextLength, r.wWidth, 1);
    FormatFixedPointNumber(h, kFixedPointTextLength, r.wHeight, 1);
    StringCchPrintfW(out, kPaperDisplayNameLength, u"%s %s x %smm", name, w, h);
  }
}

// Writes one record's entry for `mode` at `out`; false when it does not fit.
class EntryWriter {
 public:
  EntryWriter(BYTE* out, DWORD bytes) : out_(out), left_(out ? bytes : 0) {}

  bool Write(int mode, const CustomFormRecord& r) {
    BYTE entry[2 + sizeof(CustomFormRecord) + 16];
    size_t n = 0;
    auto put16 = [&](WORD v) { std::memcpy(entry + n, &v, 2), n += 2; };
    auto put32 = [&](DWORD v) { std::memcpy(entry + n, &v, 4), n += 4; };
    WCHAR name[kPaperDisplayNameLength] = {};
    switch (mode) {
      case 2:
        put16(r.wPaperId);
        break;
      case 3:
      case 4:
        if (mode == 4) put16(r.wPaperId);
        DisplayName(r, name);
        return Put(entry, n) && Put(name, sizeof(name));
      case 5:
        put16(r.wWidth), put16(r.wHeight);
        break;
      case 6:
        put16(r.wPaperId), put16(r.wWidth), put16(r.wHeight);
        break;
      case 7:
      case 8:
        if (mode == 8) put16(r.wPaperId);
        std::memcpy(entry + n, &r, sizeof(r));
        n += sizeof(r);
        break;
      case 9:
        put16(r.wFlags);
        break;
      case 10:
        put16(r.wPaperId), put16(r.wFlags);
        break;
      case 12:
        put32(r.wWidth), put32(r.wHeight);
        break;
      case 13:
        put32(r.wPaperId), put32(r.wWidth), put32(r.wHeight);
        break;
      case 14: {
        WCHAR field[16] = {};
        StringCchCopyNW(field, 16, r.szName, kShortNameLength);
        return Put(field, sizeof(field));
      }
      case 16:
        // Every record writes the same place.
        if (left_ < 2) return false;
        std::memcpy(out_, &r.wKind, 2);
        return true;
      default:
        return true;
    }
    return Put(entry, n);
  }

 private:
  bool Put(const void* data, size_t n) {
    if (n > left_) return false;
    std::memcpy(out_, data, n);
    out_ += n;
    left_ -= static_cast<DWORD>(n);
    return true;
  }
  BYTE* out_;
  DWORD left_;
};

}  // namespace

const UserSizeLimits* GetUserSizeLimits(const PrinterInfoRecord* info) {
  const ModelRecord* record = info ? FindModelRecord(info->szModelName) : nullptr;
  if (!record) return nullptr;
  bool finisher = (info->dwCapabilityFlags & kCapA3Printer) && (info->wFinisherType & kFinisherInstalled);
  return &record->limits[finisher ? kFinisherSizePortrait : kFreeSizePortrait];
}

SHORT QueryUserPaperList(const PrinterInfoRecord* info, WORD mode, LPVOID output, DWORD outputBytes, WORD paperId) {
  LockedForms forms;
  if (!forms.ok()) return -1;
  const int what = mode & 0xFF;
  const WORD count = forms.count();
  if (what == 1) {
    if (output && outputBytes >= 2) std::memcpy(output, &count, 2);
    return static_cast<SHORT>(count ? forms.at(0).wPaperId : 0);
  }
  if (what == 11) return static_cast<SHORT>(forms.highestId());

  const UserSizeLimits* limits = GetUserSizeLimits(info);
  auto passes = [&](const CustomFormRecord& r) {
    if (mode & kUserPaperListAll) return true;
    return (mode & kUserPaperListOutside) ? !Inside(limits, r) : Inside(limits, r);
  };
  int start = 0;
  SHORT result = static_cast<SHORT>(count);
  if (paperId != 0) {
    start = -1;
    for (int i = 0; i < count; ++i) {
      if (forms.at(i).wPaperId == paperId) start = i;
      if (start >= 0) break;
    }
    if (start < 0) return -1;
    WORD next = start + 1 < count ? forms.at(start + 1).wPaperId : 0;
    if (!Inside(limits, forms.at(start))) next |= kUserPaperOutsideFlag;
    result = static_cast<SHORT>(next);
  }
  if (what == 15) {
    WORD passing = 0;
    for (int i = start; i < count; ++i) passing += passes(forms.at(i)) ? 1 : 0;
    if (output && outputBytes >= 2) std::memcpy(output, &passing, 2);
    return static_cast<SHORT>(passing ? forms.at(0).wPaperId : 0);
  }
  EntryWriter writer(static_cast<BYTE*>(output), outputBytes);
  for (int i = start; i < count; ++i) {
    CustomFormRecord r = forms.at(i);
    if (passes(r) && !writer.Write(what, r)) break;
  }
  return result;
}

BOOL IsSpecialPaperId(WORD paperId, BOOL accept256) {
  switch (paperId) {
    case 71:
    case 72:
    case 73:
    case 74:
    case 91:
    case 259:
    case 264:
    case 271:
    case 274:
    case 284:
      return TRUE;
    case 256:
      return accept256 ? TRUE : FALSE;
    default:
      break;
  }
  if (paperId < 356) return FALSE;
  // Only the record asked about is read.
  LockedForms forms;
  if (!forms.ok()) return FALSE;
  for (int i = 0; i < forms.count(); ++i) {
    CustomFormRecord r = forms.at(i);
    if (r.wPaperId == paperId) return r.wFlags != 0 ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL GetUserPaperSize(WORD paperId, WORD* width, WORD* height) {
  LockedForms forms;
  if (!forms.ok()) return FALSE;
  for (int i = 0; i < forms.count(); ++i) {
    CustomFormRecord r = forms.at(i);
    if (r.wPaperId != paperId) continue;
    if (width) *width = r.wWidth;
    if (height) *height = r.wHeight;
    return TRUE;
  }
  return FALSE;
}
