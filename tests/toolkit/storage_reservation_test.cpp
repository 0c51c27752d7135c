// The free-block test before the storage is reserved: the reserve of 8096 bytes beyond the
// blocks, the heap line always or only when short, and the end with "OUT OF MEMORY".
#include "toolkit/storage_reservation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

struct Reservation {
  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  testing_support::NoPrinter printer;
  Session session{screen, clock, printer, Real6()};

  // The exit code when the test ended the program, -1 when the blocks may be taken.
  int Check(std::int64_t available, std::int64_t required, HeapLine line) {
    try {
      CheckFreeBlock(session, available, required, line);
      return -1;
    } catch (const ProgramExit& exit) {
      return exit.exitCode;
    }
  }
};

TEST(CheckFreeBlock, TheReserveStaysFreeAndTheHeapLineIsWrittenAsTheProgramSays) {
  const std::string heapLine = "HEAP AVAILABLE: 34695, REQUIRED: 26600\n";
  const struct Case {
    std::int64_t available;
    HeapLine line;
    std::string transcript;
    int exitCode;
  } cases[] = {
      {34696, HeapLine::kAlways, "HEAP AVAILABLE: 34696, REQUIRED: 26600\n", -1},
      {34696, HeapLine::kWhenShort, "", -1},
      {2147483647, HeapLine::kWhenShort, "", -1},
      {34695, HeapLine::kAlways, heapLine + "\aOUT OF MEMORY\n", 1},
      {34695, HeapLine::kWhenShort, heapLine + "\aOUT OF MEMORY\n", 1},
      {0, HeapLine::kWhenShort, "HEAP AVAILABLE: 0, REQUIRED: 26600\n\aOUT OF MEMORY\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    Reservation run;
    EXPECT_EQ(run.Check(c.available, 26600, c.line), c.exitCode);
    EXPECT_EQ(run.screen.Transcript(), c.transcript);
  }
}

TEST(CheckFreeBlock, HeapHoldsCountsTheReserveOfBothPrograms) {
  EXPECT_EQ(kHeapReserve, 8096);
  EXPECT_TRUE(HeapHolds(22920 + 8096, 22920));
  EXPECT_FALSE(HeapHolds(22920 + 8095, 22920));
}

TEST(LargestFreeBlock, AHostThatCannotTellHasNone) {
  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  testing_support::NoPrinter printer;
  EXPECT_EQ(LargestFreeBlock(platform::Host{screen, clock, printer, {}}), 0);
  EXPECT_EQ(LargestFreeBlock(platform::Host{screen, clock, printer, [] { return 40000; }}), 40000);
}

// Blocks that note their release, so that the order shows.
std::string releaseLog;
template <char Name>
struct NotedBlock {
  int value;
  ~NotedBlock() { releaseLog += Name; }
};

// The pointers declared in the order of reservation, as the programs' storage declares them.
struct NotedStorage {
  std::unique_ptr<NotedBlock<'a'>> a;
  std::unique_ptr<NotedBlock<'b'>> b;
  std::unique_ptr<NotedBlock<'c'>> c;
};

TEST(StorageBlocks, ReservedInOrderAndReleasedInReverseWhenTheStorageGoes) {
  releaseLog.clear();
  {
    NotedStorage storage;
    ReserveBlocks(std::tie(storage.a, storage.b, storage.c));
    ASSERT_TRUE(storage.a && storage.b && storage.c);
    EXPECT_EQ(storage.a->value + storage.b->value + storage.c->value, 0);  // value-initialised
    EXPECT_EQ(releaseLog, "");
  }
  EXPECT_EQ(releaseLog, "cba");
}

}  // namespace
}  // namespace toolkit
