// Folders and hand-written card files for the clip-structure tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GantriTestDir.h"
#include "tessel/Trace.h"

class ClipTestDir : public GantriTestDir {
 protected:
  // Sets the file's modification time (seconds and nanoseconds) exactly.
  void SetTime(const std::string& relative, long seconds, long nanoseconds) const {
    const struct timespec t[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (mDir / relative).c_str(), t, 0), 0);
  }
};

// A clip entry of a card index.
inline std::string ClipMaterial(const std::string& name, const std::string& umid, long long duration,
                                int offset = 0) {
  const std::string dir = "./CLPR/" + name + "/";
  return "<Material uri=\"" + dir + name + ".MP4\" type=\"MP4\" umid=\"" + umid +
         "\">"
         "<Component uri=\"" +
         dir + name + ".MP4\" type=\"MP4\" dur=\"" + std::to_string(duration) +
         "\"/>"
         "<RelevantInfo uri=\"" +
         dir + name +
         "M01.XML\" type=\"XML\"/>"
         "<RelevantInfo uri=\"" +
         dir + name + "R01.BIM\" type=\"BiM\" offset=\"" + std::to_string(offset) +
         "\"/>"
         "<RelevantInfo uri=\"" +
         dir + name +
         "I01.PPN\" type=\"PPN\"/>"
         "</Material>";
}

// A take entry of a card index, naming its clips' umids.
inline std::string TakeMaterial(const std::string& name, const std::string& umid,
                                const std::vector<std::string>& components) {
  std::string s = "<Material uri=\"./TAKR/" + name + "/" + name + ".SMI\" type=\"PD-EDL\" umid=\"" + umid +
                  "\">"
                  "<RelevantInfo uri=\"./TAKR/" +
                  name + "/" + name + "M01.XML\" type=\"XML\"/>";
  for (const auto& c : components) s += "<Component umid=\"" + c + "\"/>";
  return s + "</Material>";
}

inline std::string CardIndex(const std::string& materials) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MediaProfile><Contents>" + materials +
         "</Contents></MediaProfile>\n";
}

// One playlist ref: a src ending in ":" + umid, and a clipEnd unless empty.
struct Ref {
  std::string umid;
  std::string clipEnd = "100";
};

inline std::string TakePlaylist(const std::vector<Ref>& refs) {
  std::string s = "<?xml version=\"1.0\"?>\n<smil><body><par>";
  for (const auto& r : refs) {
    s += "<ref src=\"urn:smpte:umid:" + r.umid + "\" clipBegin=\"0\"";
    if (!r.clipEnd.empty()) s += " clipEnd=\"" + r.clipEnd + "\"";
    s += "/>";
  }
  return s + "</par></body></smil>\n";
}

// Collects the trace lines sent while it lives, with "Qelvex" enabled at
// the given level (a level below 0 leaves tracing off).
class TraceCapture {
 public:
  explicit TraceCapture(int level) {
    tessel::debug::SetTraceSink([this](std::string_view, int, std::string_view line) { mLines.emplace_back(line); });
    tessel::debug::SetTraceLevel("Qelvex", level);
  }
  ~TraceCapture() {
    tessel::debug::SetTraceLevel("Qelvex", -1);
    tessel::debug::SetTraceSink({});
  }
  const std::vector<std::string>& Lines() const { return mLines; }

 private:
  std::vector<std::string> mLines;
};
