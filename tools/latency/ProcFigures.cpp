/*
 * Fills a ProcFigures from two text files: processor time by field position in stat, memory and
 * context switches by label in status. Only stat decides the result; if status cannot be opened,
 * its four figures stay as the caller passed them.
 */
#include "ProcFigures.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

bool ReadProcFigures(pid_t pid, ProcFigures& out) {
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    std::ifstream stat(base + "stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name is in parentheses and may hold spaces: count fields after the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    // Skips the parenthesis and the space after it, so the first word read is field 3: in "42 (a
    // b) S 1" that is S.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    // Both times are in clock ticks: at 100 a second, 150 + 50 ticks make 2 seconds.
    out.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));

    std::ifstream status(base + "status");
    while (std::getline(status, line)) {
        std::istringstream words(line);
        std::string key;
        long value = 0;
        words >> key >> value;
        if (key == "VmRSS:") out.rssKiB = value;
        if (key == "VmHWM:") out.peakRssKiB = value;
        if (key == "voluntary_ctxt_switches:") out.voluntarySwitches = value;
        if (key == "nonvoluntary_ctxt_switches:") out.involuntarySwitches = value;
    }
    return true;
}
