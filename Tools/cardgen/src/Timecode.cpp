#include "Timecode.h"

#include <cstdio>

namespace cardgen {

namespace {
int DroppedPerMinute(int fps)
{
    return fps == 60 ? 4 : 2;
}
}  // namespace

bool ParseTimecode(const std::string& text, Timecode& tc)
{
    int h, m, s, f;
    char c1, c2, c3;
    int used = 0;
    if (std::sscanf(text.c_str(), "%2d%c%2d%c%2d%c%2d%n", &h, &c1, &m, &c2, &s, &c3, &f, &used) != 7 ||
        used != int(text.size()) || c1 != ':' || c2 != ':' || (c3 != ':' && c3 != ';' && c3 != '.'))
        return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0)
        return false;
    tc = Timecode{h, m, s, f};
    return true;
}

int64_t FramesPerDay(int fps, bool drop)
{
    if (!drop)
        return int64_t(fps) * 86400;
    const int d = DroppedPerMinute(fps);
    return int64_t(fps * 600 - 9 * d) * 144;
}

int64_t TimecodeToFrames(const Timecode& tc, int fps, bool drop)
{
    int64_t frames = (int64_t(tc.hours) * 3600 + tc.minutes * 60 + tc.seconds) * fps + tc.frames;
    if (drop) {
        const int64_t totalMinutes = int64_t(tc.hours) * 60 + tc.minutes;
        frames -= DroppedPerMinute(fps) * (totalMinutes - totalMinutes / 10);
    }
    return frames;
}

Timecode FramesToTimecode(int64_t frames, int fps, bool drop)
{
    const int64_t day = FramesPerDay(fps, drop);
    frames %= day;
    if (frames < 0)
        frames += day;
    if (drop) {
        const int d = DroppedPerMinute(fps);
        const int64_t per10 = fps * 600 - 9 * d, perMinute = fps * 60 - d;
        const int64_t tens = frames / per10, rest = frames % per10;
        frames += 9 * d * tens;
        if (rest > d)
            frames += d * ((rest - d) / perMinute);
    }
    Timecode tc;
    tc.frames = int(frames % fps);
    tc.seconds = int(frames / fps % 60);
    tc.minutes = int(frames / (int64_t(fps) * 60) % 60);
    tc.hours = int(frames / (int64_t(fps) * 3600) % 24);
    return tc;
}

std::string TimecodeText(const Timecode& tc, bool drop)
{
    char buf[16];
    const char sep = drop ? ';' : ':';
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d%c%02d", tc.hours % 100, sep, tc.minutes % 100, sep,
                  tc.seconds % 100, sep, tc.frames % 100);
    return buf;
}

}  // namespace cardgen
