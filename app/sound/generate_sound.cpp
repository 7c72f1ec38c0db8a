// Writes the program's outage sound, a short two-tone alarm, as a WAVE file
// (PCM, 16 bits, mono, 22 050 Hz) to the path given on the command line.
// The file is committed as resources/houston.wav; after changing the tone, run
//
//   cmake --build build --target regenerate-sound
//
// and commit the file it rewrote. The output depends only on this program.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kRate = 22050;  // samples per second
constexpr double kVolume = 0.45;        // of full scale

// One tone: its pitch in Hz and length in milliseconds; 0 Hz is silence.
struct Tone {
    double hertz;
    int ms;
};

// High, low, high, low, high, low, then a short rest: about one second.
constexpr Tone kTones[] = {{880, 150}, {660, 150}, {880, 150}, {660, 150}, {880, 150}, {660, 150}, {0, 60}};

// A tone with a square-ish timbre (fundamental plus two odd harmonics) and
// 8 ms ramps at both ends, so that no tone starts or stops with a click.
void appendTone(std::vector<std::int16_t>& samples, const Tone& tone) {
    const auto count = static_cast<std::uint32_t>(kRate * static_cast<std::uint32_t>(tone.ms) / 1000);
    const std::uint32_t ramp = kRate * 8 / 1000;
    for (std::uint32_t i = 0; i < count; ++i) {
        double value = 0;
        if (tone.hertz > 0) {
            const double phase = 2 * kPi * tone.hertz * i / kRate;
            value = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
            value /= 1.0 + 1.0 / 3 + 1.0 / 5;
            double envelope = 1;
            if (i < ramp) envelope = static_cast<double>(i) / ramp;
            if (count - i < ramp) envelope = static_cast<double>(count - i) / ramp;
            value *= envelope * kVolume;
        }
        samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767)));
    }
}

void put16(std::FILE* file, std::uint16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void put32(std::FILE* file, std::uint32_t value) {
    put16(file, static_cast<std::uint16_t>(value));
    put16(file, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::vector<std::int16_t> samples;
    for (const Tone& tone : kTones) appendTone(samples, tone);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    put32(file, 36 + dataBytes);
    std::fwrite("WAVE", 1, 4, file);
    std::fwrite("fmt ", 1, 4, file);
    put32(file, 16);         // format chunk size
    put16(file, 1);          // PCM
    put16(file, 1);          // mono
    put32(file, kRate);      // samples per second
    put32(file, kRate * 2);  // bytes per second
    put16(file, 2);          // bytes per sample frame
    put16(file, 16);         // bits per sample
    std::fwrite("data", 1, 4, file);
    put32(file, dataBytes);
    for (const std::int16_t sample : samples) put16(file, static_cast<std::uint16_t>(sample));
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
