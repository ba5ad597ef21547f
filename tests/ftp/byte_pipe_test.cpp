// The transfer's buffers between its threads: what the producer writes reaches every reader in
// order, a buffer is free again only once every reader is done with it, and stopping or
// leaving ends every wait. Each case is a script of steps; a step that should block runs on a
// thread of its own and is joined after the step that frees it (a fault shows as a hang, which
// the suite's timeout ends). No verdict depends on the clock.
#include "ftp/byte_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::ftp {
namespace {

struct Step {
  enum Kind {
    Write,       // the producer writes `text`; `want` "true"/"false": what Write returns
    WriteLater,  // the same on a thread of its own (it may wait for a free buffer)
    JoinWriter,  // that thread has ended; `want`: what its Write returned
    Take,        // reader takes, waiting; `want`: the buffer's bytes, or "-" for nothing
    TakeReady,   // the same without waiting
    Give,        // reader gives back the buffer it took last
    Leave,       // reader leaves
    Close,       // the producer has no more
    Stop,        // either side stops the pipe
  };
  Step(Kind k, std::size_t r = 0, std::string t = {}, std::string w = {})
      : kind(k), reader(r), text(std::move(t)), want(std::move(w)) {}
  Kind kind;
  std::size_t reader = 0;
  std::string text;
  std::string want;
};

struct Case {
  const char* name;
  std::size_t buffers;
  std::size_t readers;
  std::vector<Step> steps;
};

std::string Bytes(const BytePipe::Buffer* buffer) {
  if (!buffer) return "-";
  return std::string(reinterpret_cast<const char*>(buffer->data.get()), buffer->size);
}

TEST(BytePipe, HandOverReleaseAndStop) {
  using S = Step;
  // Buffers of 4 bytes.
  const Case cases[] = {
      {"a full buffer goes on at once, the rest at Close, then the end",
       2,
       1,
       {{S::Write, 0, "abcdef", "true"},
        {S::TakeReady, 0, "", "abcd"},
        {S::TakeReady, 0, "", "-"},
        {S::Close},
        {S::Take, 0, "", "ef"},
        {S::Take, 0, "", "-"}}},
      {"every reader gets every buffer, in order",
       4,
       2,
       {{S::Write, 0, "abcdefgh", "true"},
        {S::Close},
        {S::Take, 1, "", "abcd"},
        {S::Take, 0, "", "abcd"},
        {S::Take, 0, "", "efgh"},
        {S::Take, 1, "", "efgh"},
        {S::Take, 0, "", "-"}}},
      {"a buffer is free again only once every reader has given it back",
       1,
       2,
       {{S::Write, 0, "abcd", "true"},
        {S::Take, 0, "", "abcd"},
        {S::Give, 0},
        {S::WriteLater, 0, "efgh", ""},
        {S::Take, 1, "", "abcd"},
        {S::Give, 1},
        {S::JoinWriter, 0, "", "true"},
        {S::Take, 0, "", "efgh"},
        {S::Take, 1, "", "efgh"}}},
      {"a reader that leaves gives back what it holds and takes nothing more",
       1,
       2,
       {{S::Write, 0, "abcd", "true"},
        {S::Take, 0, "", "abcd"},
        {S::Take, 1, "", "abcd"},
        {S::Give, 1},
        {S::WriteLater, 0, "efgh", ""},
        {S::Leave, 0},
        {S::JoinWriter, 0, "", "true"},
        {S::Take, 1, "", "efgh"}}},
      {"once every reader has left the bytes go nowhere and Write says so",
       1,
       1,
       {{S::Leave, 0}, {S::Write, 0, "abcdefghijkl", "false"}}},
      {"Stop ends a producer's wait for a free buffer, and nothing more passes",
       1,
       1,
       {{S::Write, 0, "abcd", "true"},
        {S::WriteLater, 0, "efgh", ""},
        {S::Stop},
        {S::JoinWriter, 0, "", "false"},
        {S::TakeReady, 0, "", "-"},
        {S::Take, 0, "", "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytePipe pipe(c.buffers, 4, c.readers);
    std::map<std::size_t, BytePipe::Buffer*> held;
    std::thread writer;
    std::optional<bool> written;
    auto write = [&pipe](const std::string& text) {
      return pipe.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case S::Write:
          EXPECT_EQ(write(step.text) ? "true" : "false", step.want);
          break;
        case S::WriteLater:
          writer = std::thread([&, text = step.text] { written = write(text); });
          break;
        case S::JoinWriter:
          writer.join();
          ASSERT_TRUE(written.has_value());
          EXPECT_EQ(*written ? "true" : "false", step.want);
          break;
        case S::Take:
        case S::TakeReady:
          held[step.reader] =
              step.kind == S::Take ? pipe.Take(step.reader) : pipe.TakeReady(step.reader);
          EXPECT_EQ(Bytes(held[step.reader]), step.want);
          break;
        case S::Give:
          pipe.Give(step.reader, held[step.reader]);
          break;
        case S::Leave:
          pipe.Leave(step.reader);
          break;
        case S::Close:
          pipe.Close();
          break;
        case S::Stop:
          pipe.Stop();
          break;
      }
    }
    if (writer.joinable()) writer.join();
  }
}

// Lent buffers come back from the cipher's threads in any order; a buffer is read into again
// only once it is back, and the ring waits for all before it goes.
TEST(ReadBuffers, ABufferIsLentAgainOnlyOnceItIsBack) {
  ReadBuffers buffers(2, 8);
  auto [first, giveFirst] = buffers.Next();
  auto [second, giveSecond] = buffers.Next();
  EXPECT_NE(first, second);
  // The third piece waits for the first buffer, which comes back from another thread.
  std::atomic<bool> back{false};
  std::uint8_t* third = nullptr;
  bool waited = false;
  std::thread reader([&] {
    auto [buffer, release] = buffers.Next();
    third = buffer;
    waited = back.load();
    release();
  });
  back = true;
  giveFirst();
  reader.join();
  EXPECT_EQ(third, first);
  EXPECT_TRUE(waited);
  giveSecond();
}

}  // namespace
}  // namespace corvane::ftp
