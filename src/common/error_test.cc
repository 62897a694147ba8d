/*
 * Checks the two ways an Error is put into words: message(), the sentence for the operator, and
 * error_event(), the key=value line for the log. Whole strings are compared, so spacing, quoting
 * and the order of the fields are fixed here as well.
 */
#include "common/error.h"

#include <gtest/gtest.h>

#include "common/log_fields.h"

namespace pelm {
namespace {

using Subject = ErrorDetail::Subject;

// The rows drop the parts step by step, from a full detail to a bare code; a missing part must
// leave no stray colon, space or second full stop.
TEST(ErrorMessage, SaysWhatWhereWhyAndWhatToDo) {
  struct Case {
    Error error;
    std::string message;
  } cases[] = {
      {Error(68, {"cannot open", "/dev/ttyUSB9", Subject::kDevice, "No such file or directory", "Plug it in"}),
       "cannot open /dev/ttyUSB9: No such file or directory. Plug it in."},
      {Error(53, {"cannot open", "/x/PELM.DAT", Subject::kFile, "No such file or directory", ""}),
       "cannot open /x/PELM.DAT: No such file or directory."},
      {Error(57, "the sensor line went dead"), "the sensor line went dead."},
      // Raised with no words, an error still says what its code means.
      {Error(kDiskFull), "Disk full."},
      {Error(kDeviceTimeout), "Device timeout."},
      {Error(kIllegalFunctionCall), "Illegal function call."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message) << c.error.code();
}

TEST(ErrorMessage, AdviceFromAboveIsAddedOnceAndTheFirstStays) {
  Error bare(kDiskFull);
  bare.add_advice("Free some space");
  EXPECT_EQ(bare.message(), "Disk full. Free some space.");

  try {
    // The inner call catches the error first, adds its advice and rethrows the same object; the
    // outer call then finds advice in place and changes nothing.
    with_advice("outer", [] { with_advice("inner", [] { throw Error(kFileNotFound); }); });
    FAIL() << "nothing raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.detail().advice, "inner");
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

TEST(LogFields, ReportLinesNameCodeStepSubjectAndReason) {
  // The advice given here must not appear in the expected line: the log carries what happened, not
  // what to do.
  Error port(68, {"cannot open", "/dev/ttyUSB9", Subject::kDevice, "No such file or directory", "advice"});
  port.set_step(1230);
  EXPECT_EQ(error_event("report", port),
            "report code=68 step=1230 device=/dev/ttyUSB9 what=\"cannot open\" reason=\"No such file or directory\"");

  Error file(61, {"cannot save", "/my dir/PELM.DAT", Subject::kFile, "No space left on device", ""});
  file.set_step(1810);
  EXPECT_EQ(error_event("report", file),
            "report code=61 step=1810 file=\"/my dir/PELM.DAT\" what=\"cannot save\" reason=\"No space left on device\"");

  // With no detail there is no device, file or what field, and the reason falls back on the
  // meaning of code 57.
  Error bare(kDeviceIoError);
  bare.set_step(1270);
  EXPECT_EQ(error_event("retry", bare), "retry code=57 step=1270 reason=\"device I/O error\"");
}

TEST(LogFields, ValuesStayOneFieldOnOneLine) {
  EXPECT_EQ(log_field("device", "/dev/ttyS0"), " device=/dev/ttyS0");
  EXPECT_EQ(log_field("file", ""), " file=\"\"");
  // The inner quotes gain a backslash, while the line end becomes a space so that the entry stays
  // on one line.
  EXPECT_EQ(log_field("reason", "say \"no\"\nnow"), " reason=\"say \\\"no\\\" now\"");
  // An equals sign alone is enough for quotes, as a script could otherwise take it for the start
  // of another field.
  EXPECT_EQ(log_field("file", "a=b"), " file=\"a=b\"");
  // A file name may hold a line end and nothing else that asks for quotes.
  EXPECT_EQ(log_field("file", "a\nb"), " file=\"a b\"");
  // Controls a name or a reason may carry reach the log spelt out.
  EXPECT_EQ(log_field("device", "/dev/\x1b[2Jtty"), " device=\"/dev/\\x1b[2Jtty\"");
  EXPECT_EQ(log_field("device", "\x1b]52;c;eA==\x07"), " device=\"\\x1b]52;c;eA==\\x07\"");
  // The bytes C2 9B are the UTF-8 form of the control U+009B and are shown as a code point; the
  // lone 9D is not valid UTF-8 and is shown as a byte. The literal is split because the 6 would
  // otherwise be read as part of the hex escape.
  EXPECT_EQ(log_field("reason", "\xc2\x9b" "6n \x9d"), " reason=\"\\u009b6n \\x9d\"");
  EXPECT_EQ(log_field("file", "C:\\x1b"), " file=\"C:\\\\x1b\"");  // a backslash of its own stays told apart
}

}  // namespace
}  // namespace pelm
