// The memory frame of the Miscellaneous page: the status of the logger's
// flash memory and its erase, block by block.
#include <gtest/gtest.h>

#include "memory/flash.h"
#include "platform/encoding.h"
#include "tests/flash/flash_fixture.h"

namespace {

using flashtest::FlashFixture;
using platform::W;

// Gives the bytes of a W text as a std::string, so they can be compared with a control's text byte
// for byte.
template <std::size_t N>
std::string Cp(const platform::W<N>& text) {
  return std::string(text.view());
}

// flash_status_reply splits only at the first comma. The part before it is the total. Everything
// after it is kept whole as used_text, and its leading number is the used count. A part with no
// leading number reads as 0. A leading blank is skipped and a sign is taken, so " 1000" gives 1000
// and "-5" gives -5, while "12kB" stops at the letters and gives 12.
TEST(FlashStatusReply, SplitsAtTheFirstCommaAndReadsEachPartAsANumber) {
  struct Case {
    const char* reply;
    int total, used;
    const char* usedText;
  } cases[] = {
      {"1000,500", 1000, 500, "500"},
      {" 1000, 500", 1000, 500, " 500"},
      {"1000,500,7", 1000, 500, "500,7"},
      {"1000,-5", 1000, -5, "-5"},
      {"4194304", 4194304, 0, ""},   // no comma: no used part
      {"1000,", 1000, 0, ""},
      {"abc,x12", 0, 0, "x12"},      // no number in either part
      {"1000,12kB", 1000, 12, "12kB"},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    FlashStatus s = flash_status_reply(c.reply);
    EXPECT_EQ(s.total, c.total) << c.reply;
    EXPECT_EQ(s.used, c.used) << c.reply;
    EXPECT_EQ(s.used_text, c.usedText) << c.reply;
  }
}

// Drives the Miscellaneous tab through its buttons, while the logger simulation answers each frame
// the page sends.
class FlashStatusPage : public FlashFixture {
 protected:
  // Each returns once the operation has ended, with what its handlers saw.
  void ReadStatus() {
    platform::ui::UserPress(tab_misc, TAB_MISC_READ_FLASH_STATUS);
    logger().Sync();
  }
  void Erase(int answer) {
    // The answer is queued before the press that asks the question; 1 answers yes, and 0 answers
    // no.
    front->QueueConfirm(answer);
    platform::ui::UserPress(tab_misc, TAB_MISC_ERASE_FLASH);
    logger().Sync();
  }
  // The frames of one erase: the status request that learns how much is used, then one numbered
  // block command per block, counting from 0.
  std::vector<std::string> Blocks(int n) {
    std::vector<std::string> frames = {"GetFlashStatus!"};
    for (int i = 0; i < n; ++i) frames.push_back("EraseFlashBlock!" + std::to_string(i));
    return frames;
  }
};

// Free is total minus used, and the share is used over total in percent. The share text gets more
// decimals as the share shrinks: 500 of 1000 gives " 50.0 % ", 500 of 1000000 gives " 0.05 % " and
// 500 of 10000000 gives " 0.005 % ", while zero gives " 0.000 % ". A reply without a used part
// leaves the used field empty yet counts it as 0.
TEST_F(FlashStatusPage, ShowsFreeAndUsedBytesAndTheUsedShare) {
  struct Case {
    const char* reply;
    const char* free;
    const char* used;
    const char* share;
    double percent;
  } cases[] = {
      {"1000,500", "500", "500", " 50.0 % ", 50.0},
      {"1000,5", "995", "5", " 0.5 % ", 0.5},
      {"1000000,500", "999500", "500", " 0.05 % ", 0.05},
      {"10000000,500", "9999500", "500", " 0.005 % ", 0.005},
      {"1000,0", "1000", "0", " 0.000 % ", 0.0},
      {"4194304", "4194304", "", " 0.000 % ", 0.0},  // no used part
      {"1000,1000", "0", "1000", " 100.0 % ", 100.0},
  };
  Start(0);
  for (const auto& c : cases) {
    logger().Set("flash_status", c.reply);
    ReadStatus();
    EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_FREE), c.free) << c.reply;
    EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED), c.used) << c.reply;
    EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT), c.share) << c.reply;
    EXPECT_DOUBLE_EQ(Number(tab_misc, TAB_MISC_FLASH_USED_PERCENT), c.percent) << c.reply;
    EXPECT_EQ(Led(), VAL_GREEN);
    EXPECT_EQ(Status(), "OK!");
  }
  // Each of the seven reads sends exactly one status frame and nothing else, and every value
  // Bauds() recorded is 9600.
  EXPECT_EQ(Frames(std::size(cases)), std::vector<std::string>(std::size(cases), "GetFlashStatus!"));
  for (long baud : Bauds()) EXPECT_EQ(baud, 9600);
  EXPECT_TRUE(front->Popups().empty());
}

// With a total of 0 no share can be taken, so the text stays empty and the gauge goes to 0 instead
// of keeping its earlier 40.
TEST_F(FlashStatusPage, AMemoryOfNoSizeShowsNoShare) {
  Start(0);
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT, 40.0);
  logger().Set("flash_status", "0,0");
  ReadStatus();
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_FREE), "0");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED), "0");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT), "");
  EXPECT_DOUBLE_EQ(Number(tab_misc, TAB_MISC_FLASH_USED_PERCENT), 0.0);
  EXPECT_EQ(Status(), "OK!");
}

// The handler runs while the request is out, so it records the page in mid-request. It then
// answers "1000,500" so the read ends normally.
TEST_F(FlashStatusPage, WhileTheStatusIsAskedTheBytesAreEmptiedAndTheShareKept) {
  Start(1);
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_FREE, "1");
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED, "2");
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT, " 7.0 % ");
  std::string free = "?", used = "?", share, status;
  int led = 0;
  logger().SetHandler("GetFlashStatus!", [&](sim::LoggerSim&, std::string_view) {
    free = Text(tab_misc, TAB_MISC_FLASH_FREE);
    used = Text(tab_misc, TAB_MISC_FLASH_USED);
    share = Text(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT);
    led = Led();
    status = Status();
    return std::optional<std::string>("1000,500");
  });
  ReadStatus();
  EXPECT_EQ(free, "");
  EXPECT_EQ(used, "");
  // The byte fields are cleared while the request runs, but the share text keeps its old value.
  EXPECT_EQ(share, " 7.0 % ");
  EXPECT_EQ(led, VAL_YELLOW);
  EXPECT_EQ(status, "Communication\nin progress!\n\nPlease wait!");
}

// Fault spoils the status frame's exchange. The byte fields end empty, the share text reads
// Error!, the gauge keeps its 40, and no popup appears.
TEST_F(FlashStatusPage, AFailedStatusShowsErrorAndKeepsTheOldShare) {
  Start(0);
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_FREE, "1");
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT, 40.0);
  Fault("wrong-crc@GetFlashStatus!");
  ReadStatus();
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_FREE), "");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED), "");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT), "Error!");
  EXPECT_DOUBLE_EQ(Number(tab_misc, TAB_MISC_FLASH_USED_PERCENT), 40.0);
  EXPECT_EQ(Led(), VAL_RED);
  EXPECT_EQ(Status(), "Error!");
  EXPECT_TRUE(front->Popups().empty());
}

// The block count is used / 65535 + 1 in integer division. 65534 gives 0 + 1 = 1, 65535 gives 1 +
// 1 = 2, and 131070 gives 3. A memory with nothing used still gets one block.
TEST_F(FlashStatusPage, EraseCountsBlocksOf65535BytesAndOneMore) {
  struct Case {
    int used;
    int blocks;
  } cases[] = {{0, 1}, {65534, 1}, {65535, 2}, {65536, 2}, {2 * 65535, 3}};
  Start(0);
  std::size_t seen = 0;
  for (const auto& c : cases) {
    logger().Set("flash_used", std::to_string(c.used));
    Erase(1);
    // Frames returns the whole history, so each case asks for the frames so far plus its own and
    // keeps only those after seen. After the first case (used 0, two frames) seen is 2; the second
    // case asks for 2 + 1 + 1 = 4 and keeps frames 2 and 3.
    std::vector<std::string> frames = Frames(seen + c.blocks + 1);
    std::vector<std::string> now(frames.begin() + static_cast<long>(seen), frames.end());
    seen = frames.size();
    EXPECT_EQ(now, Blocks(c.blocks)) << "used " << c.used;
    EXPECT_DOUBLE_EQ(Number(tab_misc, TAB_MISC_ERASE_PROGRESS), 100.0);
    EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT), "100.0 %");
    EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), Cp(W("Speicher wird gelöscht... Fertig!")));
    EXPECT_EQ(Led(), VAL_GREEN);
    EXPECT_EQ(Status(), "Ok!");  // the erase's own success text
  }
  for (long baud : Bauds()) EXPECT_EQ(baud, 9600);
}

// The handler records the page as each block command goes out, before that block is answered. So
// entry i shows the progress after i finished blocks of four: 0, 25, 50 and 75 %, with 100 % only
// after the last.
TEST_F(FlashStatusPage, EraseShowsEachBlocksShareAsItIsDone) {
  Start(1);
  SetCtrlVal(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT, "old");
  logger().Set("flash_used", std::to_string(3 * 65535));  // four blocks
  struct Seen {
    double progress;
    std::string text, status, busy;
    int led;
  };
  std::vector<Seen> seen;
  logger().SetHandler("EraseFlashBlock!", [&](sim::LoggerSim&, std::string_view) {
    seen.push_back({Number(tab_misc, TAB_MISC_ERASE_PROGRESS),
                    Text(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT),
                    Text(tab_misc, TAB_MISC_ERASE_STATUS), Status(), Led()});
    return std::optional<std::string>("Block erased");
  });
  Erase(1);
  // Asserted, so that the indexing below stays within the four records.
  ASSERT_EQ(seen.size(), 4u);
  // The previous erase's text stays until the first block is done.
  EXPECT_DOUBLE_EQ(seen[0].progress, 0.0);
  EXPECT_EQ(seen[0].text, "old");
  const char* texts[] = {"25.0 %", "50.0 %", "75.0 %"};
  for (int i = 1; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(seen[i].progress, 25.0 * i);
    EXPECT_EQ(seen[i].text, texts[i - 1]);
  }
  for (const Seen& s : seen) {
    EXPECT_EQ(s.status, "Erasing logger memory...");
    EXPECT_EQ(s.busy, "Erase processn\nis active!\n\nPlease wait!");
    EXPECT_EQ(s.led, VAL_YELLOW);
  }
  EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT), "100.0 %");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), "Erasing logger memory... Done!");
  EXPECT_EQ(front->Popups().size(), 1u);  // the question only
}

// The erase goes on only while each block's reply is exactly "Block erased". Here block 1 gets a
// reply with a trailing blank, another text, or the right text behind a CRC fault. Each of these
// stops after block 0 of three, so progress is 100 / 3 and its text "33.3 %". A failed status read
// sends no block and leaves both at their earlier values.
TEST_F(FlashStatusPage, EraseStopsAtTheFirstBlockNotAnsweredExactly) {
  struct Case {
    const char* name;
    std::string fault;  // or a reply to block 1 other than "Block erased"
    std::string reply;
    std::vector<std::string> frames;
    double progress;
  } cases[] = {
      {"status fails", "wrong-crc@GetFlashStatus!", "", {"GetFlashStatus!"}, 0.0},
      {"a trailing blank", "", "Block erased ",
       {"GetFlashStatus!", "EraseFlashBlock!0", "EraseFlashBlock!1"}, 100.0 / 3},
      {"another text", "", "Block not erased",
       {"GetFlashStatus!", "EraseFlashBlock!0", "EraseFlashBlock!1"}, 100.0 / 3},
      {"block 1 damaged", "", "",
       {"GetFlashStatus!", "EraseFlashBlock!0", "EraseFlashBlock!1"}, 100.0 / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh logger for each case, so faults, handlers and frames from the previous case do not
    // carry over.
    NewLogger();
    Start(0);
    logger().Set("flash_used", std::to_string(2 * 65535));  // three blocks
    if (!c.fault.empty()) Fault(c.fault);
    int block = 0;
    logger().SetHandler("EraseFlashBlock!", [&](sim::LoggerSim& s, std::string_view) {
      // block counts the calls; only the second call, block 1, takes the case's reply.
      if (block++ != 1) return std::optional<std::string>("Block erased");
      // With no reply given, the right text is returned, but AddFault first adds a WrongCrc fault
      // to the exchange.
      if (c.reply.empty()) s.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "", 1});
      return std::optional<std::string>(c.reply.empty() ? "Block erased" : c.reply);
    });
    SetCtrlVal(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT, "before");
    Erase(1);
    EXPECT_EQ(Frames(c.frames.size()), c.frames);
    EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), Cp(W("Speicher wird gelöscht... Error!")));
    EXPECT_DOUBLE_EQ(Number(tab_misc, TAB_MISC_ERASE_PROGRESS), c.progress);
    // A nonzero progress means block 0 finished and wrote its share; otherwise the text set before
    // the erase remains.
    EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT), c.progress ? "33.3 %" : "before");
    EXPECT_EQ(Led(), VAL_RED);
    EXPECT_EQ(Status(), "Error!");
    EXPECT_EQ(front->Popups().size(), 1u);  // the question only
    // The cases share one test, so each ends its app here before the next case's Start.
    AppFixture::TearDown();
  }
}

// A no sends no frame and leaves the status text and the gray LED as they were. After the language
// is switched to 1 through its commit callback, the question comes in English and a yes erases.
TEST_F(FlashStatusPage, EraseAsksFirstAndANoSendsNothing) {
  Start(0);
  SetCtrlVal(tab_misc, TAB_MISC_ERASE_STATUS, "kept");
  Erase(0);
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].kind, platform::ui::PopupRecord::Confirm);
  EXPECT_EQ(popups[0].title, "Achtung");
  EXPECT_EQ(popups[0].text,
            Cp(W("Die Daten im Loggerspeicher werden vollständig und unwiderruflich gelöscht!\n\n"
                 "Wollen Sie wirklich löschen?")));
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), "kept");
  EXPECT_EQ(Led(), VAL_GRAY);

  // The English question, and the yes that erases.
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  // 10 bytes used gives 10 / 65535 + 1 = 1 block, so two frames in all.
  logger().Set("flash_used", "10");
  Erase(1);
  popups = front->Popups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].title, "Warning");
  EXPECT_EQ(popups[1].text,
            "All data in logger memory will be erased!\n\n"
            "Do you really want to erase the logger memory?");
  EXPECT_EQ(Frames(2), Blocks(1));
}

// The erase does not refresh the status fields. Only the next read shows the memory the simulation
// has emptied: 0 used and all 1000 bytes free.
TEST_F(FlashStatusPage, AfterAnEraseTheStatusFieldsKeepTheLastRead) {
  Start(0);
  logger().Set("flash_used", "500");
  logger().Set("flash_total", "1000");
  ReadStatus();
  Erase(1);
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED), "500");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT), " 50.0 % ");
  ReadStatus();  // the erased memory is empty now
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_USED), "0");
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FLASH_FREE), "1000");
}

}  // namespace
