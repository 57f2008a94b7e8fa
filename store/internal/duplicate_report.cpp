// Layout of one report in the message file (reports follow each other, nothing between):
//
//   "Key " key                            line end     the key as the key builder made it
//   "with Number " n " duplicate!"        line end     n = the index's KeyNumber in decimal
//   "Dump follows"                        line end
//   record                                              RecordLength bytes, as stored; no
//                                                       line end after them
#include "store/internal/duplicate_report.h"

#include <string>
#include <vector>

namespace store {

Status MessageFileError(Status failure) {
  int n = kTextErrorIo;
  switch (failure.code()) {
    case kErrPathNotFound:
    case kErrFileNotFound: n = kTextErrorNotFound; break;
    case kErrTooManyOpenFiles: n = kTextErrorTooManyFiles; break;
    case kErrInvalidHandle: n = kTextErrorBadHandle; break;
    case kErrInvalidAccess: n = kTextErrorAccess; break;
    case kErrNotReady: n = kTextErrorNotReady; break;
    case kErrShortWrite: n = kTextErrorDiskFull; break;
    default: break;
  }
  return Status(static_cast<int16_t>(kErrMessageFileBase + n));
}

Status DuplicateReport::Add(std::string_view key, int key_number,
                            std::span<const uint8_t> record) {
  if (file_ == nullptr) {
    std::unique_ptr<File> created;
    Status status = Files().CreateNoFollow(name_, created);
    if (!status.ok()) {
      FileFacts facts;
      if (Files().Facts(name_, facts).ok() && facts.link) {
        return Status(kErrMessageFileBase + kTextErrorLink);
      }
      return MessageFileError(status);
    }
    status = created->TakeAccessOf(access_);
    if (!status.ok()) return MessageFileError(status);
    file_ = std::move(created);
    end_ = 0;
  }
  std::string text = "Key ";
  text.append(key).append(kLineEnd);
  text.append("with Number ").append(std::to_string(key_number)).append(" duplicate!");
  text.append(kLineEnd).append("Dump follows").append(kLineEnd);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), record.begin(), record.end());

  Status status = file_->WriteAt(end_, bytes);
  if (status.ok()) status = file_->Commit();
  if (!status.ok()) return MessageFileError(status);
  end_ += bytes.size();
  return Status::Ok();
}

Status DuplicateReport::Close() {
  if (file_ == nullptr) return Status::Ok();
  Status status = file_->Close();
  file_.reset();
  return status.ok() ? status : MessageFileError(status);
}

}  // namespace store
