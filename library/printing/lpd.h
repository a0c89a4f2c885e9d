#pragma once
// LPD client (RFC 1179): one job, one connection, to the queue "CVPRINTER"
// of the printer at a dotted IPv4 address, TCP port LPDPort (515).
//
//   -> 02 "CVPRINTER" LF                           receive a printer job
//   <- 00
//   -> 02 <control length> " cfA" NNN LF           receive control file
//   <- 00
//   -> H<host> LF  PROOT LF  ldfA NNN <host> LF    the control file, then 00
//   <- 00
//   -> 03 <job length + 3> " dfA" NNN <host> LF    receive data file
//   <- 00
//   -> <job> CR LF FF, then 00                     the data file
//   <- 00
//
// NNN is the job number, "001".."999" then "001" again, taken only once the
// queue has accepted the job.  <host> is the local address of the connection.
// Every wait and every send is bounded by the LPD settings, each cut to what
// is left of the job's deadline.  Under a deadline the data file goes out only
// while what is left covers the queue's answer to it (print_deadline.h); a
// job that runs out of time before then gives kPrtNoTime and leaves the queue
// with no data file, so it prints nothing.  Once the data file has begun to
// go, only the queue's zero byte after it confirms the label (kLpdOk), and a
// byte other than 0 refuses it (kLpdDataRefused); every other end leaves
// the label unconfirmed, maybe in the printer: a data file that went in part
// or without its zero byte gives kLpdDataEorSend, no answer by the
// deadline's answer end (the host may allow more than for the steps before)
// kLpdDataWait, and a connection closed, reset or unreadable instead of the
// answer kLpdDataEmpty.  A data file of which nothing went gives
// kLpdDataSend: the queue has none of the label.  The socket sends
// without delay (TCP_NODELAY) and each file goes out with its zero byte in one
// write, so no step waits on the queue's delayed acknowledgements.
#include <cstdint>
#include <string>
#include <string_view>

#include "library/printing/print_deadline.h"
#include "library/printing/printer_results.h"
#include "library/printing/transport_settings.h"

namespace cv {

inline constexpr const char *kLpdQueue = "CVPRINTER";

// Delivers `job` (its bytes unchanged) to the queue at `address` within
// `deadline`.  Returns kLpdOk, one of the kLpd codes of PrinterResult, or
// kPrtNoTime.
int32_t LPD_Print(const std::string &address, std::string_view job, const LpdSettings &settings,
                  const PrintDeadline &deadline = {});

// The next job number as three digits, under the job-number lock (a flock on
// `lockFile` when given, so that no two senders draw the same number).
std::string GetJobNumber(const std::string &lockFile);
// Sets the counter (tests): the next number is value + 1.
void setJobCounter(uint16_t value);

// The control file of a job.
std::string lpdControlFile(const std::string &host, const std::string &jobNumber);

}  // namespace cv
