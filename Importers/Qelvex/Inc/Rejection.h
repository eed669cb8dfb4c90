// Why the plug-in turned a file down, for a host that wants to tell its user.
//
// The open answers only "rejected"; a host that enables the trace category
// "Qelvex" at kRejectionTraceLevel also receives one line naming the reason
// and the file it concerns:
//
//   <thread> <Qelvex> <7> Qelvex rejection (no-picture-index) /card/BPAV/CLPR/C0001/C0001I01.PPN
//
// The reason is one word; everything after it up to the line's end is the
// path (a path may hold blanks). The level-0 lines of a card index that does
// not list the file and of a frame size that disagrees come as well, as before.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Qelvex {

inline constexpr int kRejectionTraceLevel = 7;

enum class Rejection {
  kNotOnCard,               // the path holds no card folder and its folder no card index (path: that index)
  kNoCardIndex,             // the card has no card index (path: the index looked for)
  kNotListed,               // the card index, unreadable or not listing the file (path: the index)
  kMediaUnreadable,         // a media file of the clip did not open as a movie file (path: that file)
  kNoPictureIndex,          // a media file's picture index is missing (path: the index looked for)
  kPictureIndexUnreadable,  // a media file's picture index did not read (path: the index)
  kFrameSizeDisagrees,      // the first media file's stream is not the size its metadata declares (path: that file)
};

struct RejectionReport {
  Rejection reason;
  std::string path;
};

namespace rejection_trace {

inline constexpr std::string_view kLead = "Qelvex rejection (";

inline constexpr std::string_view kWords[] = {"not-on-card",         "no-card-index",    "not-listed",
                                              "media-unreadable",    "no-picture-index", "picture-index-unreadable",
                                              "frame-size-disagrees"};

}  // namespace rejection_trace

// The message of the line (what follows the level).
inline std::string FormatRejection(Rejection reason, std::string_view path) {
  std::string message(rejection_trace::kLead);
  message += rejection_trace::kWords[int(reason)];
  message += ") ";
  message += path;
  return message;
}

// The report a trace line carries, from a whole line as the trace sink gets
// it; nothing for any other line.
inline std::optional<RejectionReport> ParseRejection(std::string_view line) {
  const size_t lead = line.find(rejection_trace::kLead);
  if (lead == std::string_view::npos) return std::nullopt;
  line.remove_prefix(lead + rejection_trace::kLead.size());
  const size_t close = line.find(") ");
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view word = line.substr(0, close);
  std::string_view path = line.substr(close + 2);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.remove_suffix(1);
  for (int i = 0; i < int(std::size(rejection_trace::kWords)); ++i)
    if (word == rejection_trace::kWords[i]) return RejectionReport{Rejection(i), std::string(path)};
  return std::nullopt;
}

}  // namespace Qelvex
