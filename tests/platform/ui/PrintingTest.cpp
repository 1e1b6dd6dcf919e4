// Print records: new records, validation of whatever a file held, page set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "platform/core/Memory.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Printing.h"

namespace {

using testing_platform::ScriptedFiles;

// Copies the record out, so the result stays usable after the block is validated again or
// disposed. The size expectation matters as much as the copy: blocks that began too short or too
// long must come out of validation at exactly one record.
TPrint RecordOf(Handle h) {
  TPrint r;
  EXPECT_EQ(GetHandleSize(h), Size(sizeof(TPrint)));
  std::memcpy(&r, HandleData(h), sizeof r);
  return r;
}

// Puts raw bytes of any length, none included, into a new block, the way a print record arrives
// from a file. The caller disposes the block.
Handle HandleOf(const void* bytes, size_t size) {
  Handle h = NewHandle(Size(size));
  std::memcpy(HandleData(h), bytes, size);
  return h;
}

// The printers of these tests: "Plotter" (A3 landscape, 300 dpi, 1 cm margins) by default,
// and "Laser".
TPrint PlotterDefaults() {
  TPrint p;
  FillPdfPrinterDefaults(&p);
  SetPrinterName(&p, "Plotter");
  p.resolution = 300;
  // Lengths are in thousandths of a millimetre, so 297000 by 420000 is A3 and 10000 is 1 cm. The
  // paper is described upright; the orientation is what turns it.
  p.paperWidth = 297000;
  p.paperHeight = 420000;
  p.orientation = kLandscapeOrientation;
  p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = 10000;
  return p;
}

// A sound record for the other printer. Its name and its left margin of 12000 both differ from the
// plotter's, so a test can tell whether a value was kept or taken from the default printer.
TPrint LaserRecord() {
  TPrint p;
  FillPdfPrinterDefaults(&p);
  SetPrinterName(&p, "Laser");
  p.marginLeft = 12000;
  return p;
}

TEST(PrintRecord, NewRecordsTakeTheDefaultPrintersSettings) {
  Handle pdf = NewPrintRecord();  // no presenter: the PDF file
  ASSERT_NE(pdf, 0u);
  TPrint expected;
  FillPdfPrinterDefaults(&expected);
  // Compares every byte, reserved ones and those behind the name included, so two records filled
  // with the same defaults must be identical throughout and not just equal in their named fields.
  EXPECT_EQ(std::memcmp(HandleData(pdf), &expected, sizeof expected), 0);
  EXPECT_TRUE(IsValidPrintRecord(expected));
  EXPECT_FALSE(PrValidate(pdf));
  DisposePrintRecord(pdf);

  ScriptedFiles files;
  // From here the default printer is the plotter instead of the PDF file, and a new record must
  // take its paper and orientation along with its name.
  files.SetPrinters(PlotterDefaults(), {"Laser"});
  Handle plotter = NewPrintRecord();
  TPrint r = RecordOf(plotter);
  EXPECT_EQ(GetPrinterName(r), "Plotter");
  EXPECT_EQ(r.paperHeight, 420000);
  EXPECT_EQ(r.orientation, kLandscapeOrientation);
  EXPECT_FALSE(PrValidate(plotter));
  DisposePrintRecord(plotter);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

// Every corrupt record becomes valid, says that it changed, and is then left
// alone by a second validation.
TEST(PrintRecord, PrValidateMakesAnyBytesUsable) {
  ScriptedFiles files;
  // "Laser" has to be listed as present: the cases that keep its record depend on it, while "Gone"
  // is not listed and so loses its record to the default printer.
  files.SetPrinters(PlotterDefaults(), {"Laser"});
  const TPrint laser = LaserRecord();
  const TPrint plotter = PlotterDefaults();

  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    // What must hold afterwards, beyond validity.
    std::function<void(const TPrint&)> check;
  };
  // Makes a case with one defect: it starts from the sound laser record and applies a single edit.
  // The returned function runs later, in the loop over the cases, so it holds its own copy of the
  // edit; a reference to the parameter would dangle by then.
  auto edited = [&](std::function<void(TPrint&)> edit) {
    return [=]() {
      TPrint r = laser;
      edit(r);
      return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    };
  };
  // For records that cannot be recognised or whose printer cannot be used: nothing of the old
  // bytes may survive, so the whole record is compared with the plotter's.
  auto rebuilt = [&](const TPrint& r) {
    EXPECT_EQ(std::memcmp(&r, &plotter, sizeof r), 0) << "not the default printer's record";
  };
  // For records that are still recognisably the laser's: only the damaged fields may be replaced,
  // and the printer must stay.
  auto keepsLaser = [&](const TPrint& r) { EXPECT_EQ(GetPrinterName(r), "Laser"); };
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  auto noise = [&](size_t size) {
    std::string s(size, '\0');
    for (char& c : s) c = char(random());
    return s;
  };
  std::string noise192 = noise(sizeof(TPrint)), noise40 = noise(40), noise1000 = noise(1000);

  // Signature, version, record size and printer name decide between rebuilding and mending; a
  // defect elsewhere costs only the fields concerned. Length alone does not condemn a record: cut
  // to 100 bytes or followed by a tail, it keeps its printer. In the case that leaves no page,
  // margins of 140000 at top and bottom add up to 280000, more than the 279400 of an 11 inch
  // sheet.
  Case cases[] = {
      {"all zero", [] { return std::string(sizeof(TPrint), '\0'); }, rebuilt},
      {"all ones", [] { return std::string(sizeof(TPrint), '\xFF'); }, rebuilt},
      {"noise", [&] { return noise192; }, rebuilt},
      {"empty block", [] { return std::string(); }, rebuilt},
      {"short noise", [&] { return noise40; }, rebuilt},
      {"long noise", [&] { return noise1000; }, rebuilt},
      {"truncated record", [&] { return edited([](TPrint&) {})().substr(0, 100); }, keepsLaser},
      {"record with a tail", [&] { return edited([](TPrint&) {})() + "tail"; }, keepsLaser},
      {"other signature", edited([](TPrint& r) { r.signature = FourCC("TPRT"); }), rebuilt},
      {"other version", edited([](TPrint& r) { r.version = 2; }), rebuilt},
      {"other size", edited([](TPrint& r) { r.recordSize = 190; }), rebuilt},
      {"other byte order", edited([](TPrint& r) { r.signature = FourCC("CERP"); }), rebuilt},
      {"printer gone", edited([](TPrint& r) { SetPrinterName(&r, "Gone"); }), rebuilt},
      {"name without end", edited([](TPrint& r) { std::memset(r.printerName, 'L', sizeof r.printerName); }), rebuilt},
      {"name with a control character", edited([](TPrint& r) { r.printerName[2] = '\n'; }), rebuilt},
      {"bytes after the name", edited([](TPrint& r) { r.printerName[100] = 'x'; }), keepsLaser},
      {"reserved bytes", edited([](TPrint& r) { r.reserved[27] = 1; }), keepsLaser},
      {"orientation 7", edited([](TPrint& r) { r.orientation = 7; }),
       [&](const TPrint& r) {
         keepsLaser(r);
         EXPECT_EQ(r.orientation, kLandscapeOrientation);  // the default printer's
       }},
      {"resolution 0", edited([](TPrint& r) { r.resolution = 0; }),
       [&](const TPrint& r) {
         keepsLaser(r);
         // The default printer's 300, not the 600 the laser record held before the edit.
         EXPECT_EQ(r.resolution, 300);
       }},
      {"resolution negative", edited([](TPrint& r) { r.resolution = -600; }), keepsLaser},
      {"resolution too fine", edited([](TPrint& r) { r.resolution = 9600; }), keepsLaser},
      {"paper negative", edited([](TPrint& r) { r.paperWidth = -215900; }),
       [&](const TPrint& r) {
         keepsLaser(r);
         // Only the width was bad, but width and height are replaced together; keeping the old
         // height would mix two papers into a size neither printer uses.
         EXPECT_EQ(r.paperWidth, 297000);
         EXPECT_EQ(r.paperHeight, 420000);
       }},
      {"paper tiny", edited([](TPrint& r) { r.paperHeight = 100; }), keepsLaser},
      {"paper huge", edited([](TPrint& r) { r.paperWidth = 0x7FFFFFFF; }), keepsLaser},
      {"margin negative", edited([](TPrint& r) { r.marginTop = -1; }),
       [&](const TPrint& r) {
         // Only the top margin was bad, yet the left one goes from 12000 to 10000: margins too are
         // replaced as a set.
         keepsLaser(r);
         EXPECT_EQ(r.marginLeft, 10000);  // all four from the default printer
         EXPECT_EQ(r.marginTop, 10000);
       }},
      {"margins that overflow when added", edited([](TPrint& r) { r.marginLeft = r.marginRight = 0x7FFFFFFF; }),
       keepsLaser},
      {"margins that leave no page", edited([](TPrint& r) { r.marginTop = r.marginBottom = 140000; }), keepsLaser},
      {"margins the default cannot mend", edited([](TPrint& r) {
         // The small paper itself is accepted; the margins are the trouble. Left 20000 and the
         // quarter-inch right margin of 6350 leave 3650 of 30000, and the plotter's 10000 on each
         // side would still leave only 10000. With both sets refused, the margins fall back to 0.
         r.paperWidth = r.paperHeight = 30000;
         r.marginLeft = 20000;
       }),
       [&](const TPrint& r) {
         keepsLaser(r);
         EXPECT_EQ(r.marginLeft, 0);
         EXPECT_EQ(r.marginBottom, 0);
       }},
  };

  for (const auto& c : cases) {
    std::string bytes = c.bytes();
    Handle h = HandleOf(bytes.data(), bytes.size());
    EXPECT_TRUE(PrValidate(h)) << c.what;
    TPrint r = RecordOf(h);
    EXPECT_TRUE(IsValidPrintRecord(r)) << c.what;
    c.check(r);
    // One pass must finish the job: a repair that made another field invalid would show up here as
    // a second change.
    EXPECT_FALSE(PrValidate(h)) << c.what << ": a second validation changed it";
    DisposePrintRecord(h);
  }

  // A sound record of another printer that is there is left as it is.
  Handle sound = HandleOf(&laser, sizeof laser);
  EXPECT_FALSE(PrValidate(sound));
  EXPECT_EQ(std::memcmp(HandleData(sound), &laser, sizeof laser), 0);
  DisposePrintRecord(sound);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

// The default printer is the source of repairs, so its own record has to be checked before it is
// used for a new one.
TEST(PrintRecord, GarbageDefaultsFromThePrinterAreMendedToo) {
  ScriptedFiles files;
  TPrint broken;
  std::memset(&broken, 0xA5, sizeof broken);
  files.SetPrinters(broken);
  Handle h = NewPrintRecord();
  TPrint r = RecordOf(h);
  EXPECT_TRUE(IsValidPrintRecord(r));
  EXPECT_EQ(GetPrinterName(r), "");
  DisposePrintRecord(h);

  TPrint oddFields = PlotterDefaults();
  oddFields.resolution = 1;
  oddFields.reserved[0] = 9;
  files.SetPrinters(oddFields);
  h = NewPrintRecord();
  r = RecordOf(h);
  EXPECT_TRUE(IsValidPrintRecord(r));
  EXPECT_EQ(GetPrinterName(r), "Plotter");
  // The plotter cannot mend its own resolution of 1, so the value comes from the PDF defaults,
  // while the printer's name is kept.
  EXPECT_EQ(r.resolution, 600);
  DisposePrintRecord(h);
}

TEST(PrintRecord, PrValidateOnNoBlockOrNoMemory) {
  // True here does not mean that a record was mended; there is no block to hold one.
  EXPECT_TRUE(PrValidate(0));
  Handle small = NewHandleClear(8);
  {
    // The 8-byte block must grow to hold a record, which fails while this object is in scope. The
    // result is still true, so a caller cannot conclude from true alone that the block now holds a
    // usable record. Once the scope ends, the same call succeeds.
    testing_platform::FailingAllocation failing(0, true);
    EXPECT_TRUE(PrValidate(small));
  }
  EXPECT_EQ(GetHandleSize(small), 8);  // untouched, and not a record to use
  EXPECT_TRUE(PrValidate(small));
  EXPECT_TRUE(IsValidPrintRecord(RecordOf(small)));
  DisposeHandle(small);
}

// The printable page in dots, read from the record alone: the paper turned
// by the orientation, less the margins, at the record's resolution.
TEST(PrintRecord, PageInfoIsThePrintableAreaInDots) {
  struct Case {
    const char* what;
    TPrint record;
    int32_t width, height;
    int16_t resolution;
  };
  TPrint letter;
  FillPdfPrinterDefaults(&letter);  // 8.5 x 11 inches, quarter-inch margins, 600 dpi
  TPrint turned = letter;
  turned.orientation = kLandscapeOrientation;
  // There are 25400 units to the inch, and fractions of a dot are dropped. Letter: 8.5 less two
  // quarter inches is 8 inches, 4800 dots at 600 dpi. A3 turned: 400000 * 300 / 25400 is 4724 dots
  // wide and 277000 * 300 / 25400 is 3271 high.
  const Case cases[] = {
      {"portrait letter", letter, 8 * 600, int32_t(10.5 * 600), 600},
      {"landscape letter", turned, int32_t(10.5 * 600), 8 * 600, 600},
      {"A3 landscape at 300 dpi, 1 cm margins", PlotterDefaults(), (420000 - 20000) * 300 / 25400,
       (297000 - 20000) * 300 / 25400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = HandleOf(&c.record, sizeof c.record);
    int32_t width = 0, height = 0;
    int16_t resolution = 0;
    ASSERT_EQ(PrGetPageInfo(h, &width, &height, &resolution), noErr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(resolution, c.resolution);
    DisposeHandle(h);
  }
  // No block, a block too short and bytes that are no record tell nothing.
  int32_t width = -1, height = -1;
  int16_t resolution = -1;
  EXPECT_EQ(PrGetPageInfo(0, &width, &height, &resolution), kPrintNoPageInfo);
  Handle small = NewHandleClear(8);
  EXPECT_EQ(PrGetPageInfo(small, &width, &height, &resolution), kPrintNoPageInfo);
  DisposeHandle(small);
  // Long enough, but the contents are no record. PrValidate would rebuild such a block; asking for
  // page information reports an error instead.
  Handle zeros = NewHandleClear(sizeof(TPrint));
  EXPECT_EQ(PrGetPageInfo(zeros, &width, &height, &resolution), kPrintNoPageInfo);
  DisposeHandle(zeros);
  // The -1 set beforehand is still there, so a failed call does not write to its results.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(resolution, -1);
}

TEST(PrintRecord, PageSetupChangesTheRecordOnlyWhenConfirmed) {
  testing_platform::ScriptedPresenter presenter;
  // Given the presenter, so that a failure noted by the files is also found in the presenter's
  // list, as the end of this test checks.
  ScriptedFiles files(&presenter);
  files.SetPrinters(PlotterDefaults(), {"Laser"});
  // Answers are queued and used up one for each dialog, in this order: cancelled, confirmed with
  // good edits, confirmed with a bad resolution. The calls below must follow the same order.
  files.CancelPageSetup();
  files.ConfirmPageSetup([](TPrint& r) {
    r.orientation = kLandscapeOrientation;
    r.marginLeft = 20000;
  });
  // A dialog that leaves nonsense: what it left is mended.
  files.ConfirmPageSetup([](TPrint& r) { r.resolution = -5; });

  const TPrint laser = LaserRecord();
  Handle h = HandleOf(&laser, sizeof laser);
  EXPECT_FALSE(PrStlDialog(h));
  EXPECT_EQ(std::memcmp(HandleData(h), &laser, sizeof laser), 0);
  EXPECT_TRUE(PrStlDialog(h));
  TPrint r = RecordOf(h);
  EXPECT_EQ(r.orientation, kLandscapeOrientation);
  EXPECT_EQ(r.marginLeft, 20000);
  EXPECT_EQ(GetPrinterName(r), "Laser");
  EXPECT_TRUE(PrStlDialog(h));
  EXPECT_TRUE(IsValidPrintRecord(RecordOf(h)));
  // The -5 gives way to the default printer's 300; the 600 the record held before the dialog is
  // not brought back.
  EXPECT_EQ(RecordOf(h).resolution, 300);
  ASSERT_EQ(files.PageSetups().size(), 3u);
  EXPECT_EQ(std::memcmp(&files.PageSetups()[0].shown, &laser, sizeof laser), 0);
  EXPECT_FALSE(files.PageSetups()[0].confirmed);
  EXPECT_TRUE(files.PageSetups()[1].confirmed);
  EXPECT_EQ(files.PageSetups()[1].result.marginLeft, 20000);

  // The dialog sees a validated record: garbage in the block is mended first.
  files.ConfirmPageSetup();
  std::memset(HandleData(h), 0xEE, sizeof(TPrint));
  EXPECT_TRUE(PrStlDialog(h));
  EXPECT_TRUE(IsValidPrintRecord(files.PageSetups()[3].shown));
  // With every byte overwritten nothing points to the laser any more, so the dialog is shown the
  // default printer's record.
  EXPECT_EQ(GetPrinterName(files.PageSetups()[3].shown), "Plotter");

  // With no answer queued: cancelled, and a failure.
  EXPECT_FALSE(PrStlDialog(h));
  EXPECT_TRUE(files.PageSetups()[4].unexpected);
  EXPECT_EQ(files.Failures().size(), 1u);
  EXPECT_EQ(presenter.Failures().size(), 1u);
  EXPECT_FALSE(PrStlDialog(0));
  DisposePrintRecord(h);
}

TEST(PrintRecord, ThePrintersResolutionsAndTheOneSelected) {
  // Without a presenter: the PDF file's list; the presenter's answers pass
  // through with what a record cannot hold left out.
  TPrint pdf;
  FillPdfPrinterDefaults(&pdf);
  Handle h = HandleOf(&pdf, sizeof pdf);
  std::vector<PrinterResolution> list;
  ASSERT_EQ(PrGetResolutions(h, &list), noErr);
  ASSERT_EQ(list.size(), PdfPrinterResolutions().size());
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].horizontal, PdfPrinterResolutions()[i].horizontal);

  struct Case {
    const char* what;
    PrinterResolutionAnswer answer;
    std::vector<PrinterResolution> offered;
    OSErr err;
    std::vector<int16_t> listed;  // the horizontal values left
  } cases[] = {
      {"listed", PrinterResolutionAnswer::kListed, {{300, 300}, {600, 300}}, noErr, {300, 600}},
      {"beyond a record",
       PrinterResolutionAnswer::kListed,
       {{9600, 9600}, {60, 60}, {72, 72}, {4800, 4800}},
       noErr,
       {72, 4800}},
      {"no page info", PrinterResolutionAnswer::kNoPageInfo, {{300, 300}}, kPrintNoPageInfo, {}},
      {"unreadable", PrinterResolutionAnswer::kUnreadable, {{300, 300}}, kErrInvalidParameter, {}},
  };
  // Created only now, because the first part of the test needs the PDF file's own list.
  ScriptedFiles files;
  for (const Case& c : cases) {
    files.SetPrinterResolutions(c.answer, c.offered);
    // The same list is reused without being cleared, so the error cases also check that a failing
    // call empties it: "no page info" starts with 72 and 4800 left over from the case before.
    EXPECT_EQ(PrGetResolutions(h, &list), c.err) << c.what;
    std::vector<int16_t> listed;
    for (const PrinterResolution& e : list) listed.push_back(e.horizontal);
    EXPECT_EQ(listed, c.listed) << c.what;
  }

  // A selected resolution stays through validation; one that is not square,
  // or beyond a record, leaves the record as it was.
  EXPECT_EQ(PrSelectResolution(h, {360, 360}), noErr);
  EXPECT_FALSE(PrValidate(h));
  EXPECT_EQ(RecordOf(h).resolution, 360);
  // A record has a single resolution for both directions, so 600 by 300 cannot be stored, even
  // though PrGetResolutions lists such a pair when the printer offers it.
  for (PrinterResolution bad : {PrinterResolution{600, 300}, PrinterResolution{9600, 9600}, PrinterResolution{0, 0}})
    EXPECT_EQ(PrSelectResolution(h, bad), kErrInvalidParameter) << bad.horizontal;
  EXPECT_EQ(RecordOf(h).resolution, 360);
  Handle small = NewHandleClear(8);
  EXPECT_EQ(PrGetResolutions(small, &list), kErrInvalidParameter);
  EXPECT_EQ(PrSelectResolution(small, {300, 300}), kErrInvalidParameter);
  DisposeHandle(small);
  DisposePrintRecord(h);
}

TEST(PrintRecord, PrinterNamesAreCutWholeCharacters) {
  TPrint r;
  FillPdfPrinterDefaults(&r);
  // Two bytes short of the field, and one of those is needed for the terminating zero. The single
  // byte left cannot hold a 2-byte character, so the name must end after the last 'p' rather than
  // with half a character.
  std::string longName(kPrinterNameBytes - 2, 'p');
  longName += "\xC3\xA9\xC3\xA9";  // two 2-byte characters past the end
  SetPrinterName(&r, longName);
  EXPECT_EQ(GetPrinterName(r), std::string(kPrinterNameBytes - 2, 'p'));
  EXPECT_TRUE(IsValidPrintRecord(r));
}

}  // namespace
