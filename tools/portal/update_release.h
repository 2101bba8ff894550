// The portal's update release, as its publisher prepares it for the channel control's updater:
// each file signed, zipped where its entry says so (the package signed again), and the
// manifest AutoUpdate.xml naming each file with the version its own version record gives.
#pragma once

#include <string>
#include <vector>

namespace portal {

struct ReleaseFile {
  std::string host_file;  // the file as built
  std::string name;       // its name in the machine's system folder
  bool zipped = false;    // published as "<name without extension>.zip"
  bool registered = false;
};

struct Publisher {
  std::string certificate_file;  // PEM
  std::string key_file;          // PEM, unencrypted
};

// Writes the release into folder (made when missing): the signed files or packages and
// AutoUpdate.xml, whose entries send the updater to download_base ("host:port/update/", no
// scheme, ending in "/"). "" or why it failed; a file without a version record fails, since
// the updater would never see it as newer.
std::string PublishRelease(const std::vector<ReleaseFile>& files, const Publisher& publisher,
                           const std::string& download_base, const std::string& folder);

// What the demo portal offers a machine on its first visit: the suite's address book (as a
// zip package) and mail button, both registered once installed.
std::vector<ReleaseFile> FirstVisitRelease(const std::string& vexaaddress_file,
                                           const std::string& dorvik_file);

// The product version of a built file's version record with dots ("1, 0, 0, 1" -> "1.0.0.1"),
// or "" when it has none.
std::string ReleaseVersionOf(const std::string& host_file);

}  // namespace portal
