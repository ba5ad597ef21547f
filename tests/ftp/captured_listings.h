// Listing lines as real servers sent them on this machine, for one folder holding names with
// blanks (leading, inner, doubled, trailing), this year's and older dates, files over 4 GiB,
// symbolic links, a numeric owner and a folder name with a blank. Captured with "LIST -a" over
// loopback and kept as they arrived, less their CR LF ends.
#pragma once

#include <string>
#include <vector>

namespace corvane::test {

// pyftpdlib: named owners, two-digit days, the size column widened by large sizes.
inline const std::vector<std::string> kPyftpdlibListing = {
    "-rw-r--r--   1 root     root            1 Dec 17 02:53   two leading.txt",
    "drwxr-xr-x   2 root     root         4096 Dec 17 02:53  lead",
    "-rw-r--r--   1 root     root     5368709120 Dec 17 02:53 big.iso",
    "lrwxrwxrwx   1 root     root           19 Dec 17 02:53 dangling -> /nonexistent target",
    "drwxr-xr-x   2 root     root         4096 Jan 05  2026 docs",
    "-rw-r--r--   1 root     root            2 Dec 17 02:53 ends with blank ",
    "-rw-r--r--   1 root     root     123456789012 Dec 17 02:53 huge.img",
    "lrwxrwxrwx   1 root     root            9 Dec 17 02:53 link to plain -> plain.txt",
    "-rw-r--r--   1 root     root            5 Dec 17 02:53 my report.txt",
    "-rw-r--r--   1 root     root            2 Dec 17 02:53 name  double  blanks.txt",
    "drwxr-xr-x   2 root     root         4096 Dec 17 02:53 old reports",
    "-rw-r--r--   1 1234     5678            2 Mar 04  2009 old.txt",
    "-rw-r--r--   1 ftp      ftp             4 Dec 01 09:30 plain.txt",
};

// vsftpd with numeric owners (its default), listing "." and "..".
inline const std::vector<std::string> kVsftpdListing = {
    "-rw-r--r--    1 0        0               1 Dec 17 02:53   two leading.txt",
    "drwxr-xr-x    2 0        0            4096 Dec 17 02:53  lead",
    "drwxr-xr-x    5 0        0            4096 Dec 17 02:53 .",
    "drwxr-xr-x    5 0        0            4096 Dec 17 02:53 ..",
    "-rw-r--r--    1 0        0        5368709120 Dec 17 02:53 big.iso",
    "lrwxrwxrwx    1 0        0              19 Dec 17 02:53 dangling -> /nonexistent target",
    "drwxr-xr-x    2 0        0            4096 Jan 05  2026 docs",
    "-rw-r--r--    1 0        0               2 Dec 17 02:53 ends with blank ",
    "-rw-r--r--    1 0        0        123456789012 Dec 17 02:53 huge.img",
    "lrwxrwxrwx    1 0        0               9 Dec 17 02:53 link to plain -> plain.txt",
    "-rw-r--r--    1 0        0               5 Dec 17 02:53 my report.txt",
    "-rw-r--r--    1 0        0               2 Dec 17 02:53 name  double  blanks.txt",
    "drwxr-xr-x    2 0        0            4096 Dec 17 02:53 old reports",
    "-rw-r--r--    1 1234     5678            2 Mar 04  2009 old.txt",
    "-rw-r--r--    1 0        0               4 Dec 01 09:30 plain.txt",
};

// vsftpd told to show user names, where it can find them.
inline const std::vector<std::string> kVsftpdNamedLines = {
    "lrwxrwxrwx    1 root     root            9 Dec 17 02:53 link to plain -> plain.txt",
    "-rw-r--r--    1 root     root            5 Dec 17 02:53 my report.txt",
    "-rw-r--r--    1 102      105             4 Dec 01 09:30 plain.txt",
};

}  // namespace corvane::test
