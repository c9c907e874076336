// How fast the link takes the largest reply, against what the serial line can
// carry: 230400 baud 8N1 moves at most 23,040 bytes per second. The goal is at
// least 500 times that, so the link never limits a read-out.
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "link/link.h"
#include "platform/rs232.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"

namespace {

constexpr double kLineBytesPerSecond = 230400.0 / 10.0;
constexpr int kPort = 2;

std::string LargestReply() {
  std::string text(65535, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31 % 256);
  return text;
}

void Report(benchmark::State& state, std::size_t bytesPerReply) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerReply));
  // Bytes per second divided by the line's bytes per second.
  state.counters["x_line_rate"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(bytesPerReply) /
          kLineBytesPerSecond,
      benchmark::Counter::kIsRate);
}

// receive_fenbus_message over a pseudo-terminal from the simulator, which
// writes its reply as fast as the terminal takes it.
void BM_ReceiveLargestReplyFromSimulator(benchmark::State& state) {
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  if (!logger.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::string reply = LargestReply();
  logger.SetHandler("ReadFlash!", [reply](sim::LoggerSim&, std::string_view) { return reply; });
  dir.Map(kPort, logger.device());
  logger.Start();
  std::string buffer;
  for (auto _ : state) {
    state.PauseTiming();
    if (send_fenbus_message(kPort, kReadoutBaud, 0, 0, "ReadFlash!0,65535") != kLinkOk) {
      state.SkipWithError("send failed");
      break;
    }
    state.ResumeTiming();
    int n = receive_fenbus_message(kPort, kReadoutBaud, &buffer);
    if (n != 65535) {
      state.SkipWithError("receive failed");
      break;
    }
  }
  Report(state, reply.size() + 13);
}
BENCHMARK(BM_ReceiveLargestReplyFromSimulator)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reply from memory: the link's own cost per byte, without the terminal.
void BM_ReceiveLargestReplyFromMemory(benchmark::State& state) {
  auto port = std::make_shared<platform::rs232::MemoryPort>();
  platform::rs232::AttachMemoryPort(kPort, port);
  const std::string frame = sim::LoggerSim::ReplyFrame(LargestReply());
  std::string buffer;
  for (auto _ : state) {
    state.PauseTiming();
    OpenComConfig(kPort, "", kReadoutBaud, 0, 8, 1, 100000, 100000);
    port->Feed(frame);
    state.ResumeTiming();
    if (receive_fenbus_message(kPort, kReadoutBaud, &buffer) != 65535) {
      state.SkipWithError("receive failed");
      break;
    }
  }
  platform::rs232::AttachMemoryPort(kPort, nullptr);
  Report(state, frame.size());
}
BENCHMARK(BM_ReceiveLargestReplyFromMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
