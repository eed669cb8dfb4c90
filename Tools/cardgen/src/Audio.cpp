#include "Audio.h"

namespace cardgen {

namespace {

constexpr int kRate = 48000;

// sin(2*pi*phase/kRate) by argument reduction and a Taylor series, so the
// samples do not depend on the C library's sin().
double Sine(int phase)
{
    const double pi = 3.14159265358979323846;
    int q = (phase * 4) / kRate;  // quadrant
    const int inQuadrant = phase - q * kRate / 4;
    double x = 2.0 * pi * inQuadrant / kRate;  // 0 .. pi/2
    if (q == 1 || q == 3)
        x = pi / 2 - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n < 12; ++n) {
        term *= -x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return q >= 2 ? -sum : sum;
}

}  // namespace

int64_t AudioFrameStart(int64_t frame, const VideoFormat& f)
{
    return frame * kRate * f.rateDen / f.rateNum;
}

int ToneFrequency(int channel)
{
    return 500 + 250 * channel;
}

void AppendTrackSamples(std::vector<uint8_t>& out, const AudioLayout& a, int track, int64_t start, int64_t count)
{
    const double full = a.bytesPerSample == 3 ? 8388607.0 : 32767.0;
    for (int64_t n = start; n < start + count; ++n) {
        for (int c = 0; c < a.channelsPerTrack; ++c) {
            const int channel = track * a.channelsPerTrack + c;
            const int phase = int((int64_t(ToneFrequency(channel)) * n) % kRate);
            const double v = 0.25 * full * Sine(phase);
            const int32_t s = int32_t(v < 0 ? v - 0.5 : v + 0.5);
            if (a.bytesPerSample == 3)
                out.push_back(uint8_t(s >> 16));
            out.push_back(uint8_t(s >> 8));
            out.push_back(uint8_t(s));
        }
    }
}

}  // namespace cardgen
