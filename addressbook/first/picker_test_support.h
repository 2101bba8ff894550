// What the picker tests share: a machine whose front-end plays a script, and the directory test
// server over TLS with the settings that reach it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "addressbook/common/connection_settings.h"
#include "addressbook/testing/directory_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog.h"

namespace addressbook {

class PickerTestBase : public ::testing::Test {
 protected:
  explicit PickerTestBase(testing::Organisation organisation)
      : m_machine({}, "[frontend]\nscript=script.txt\n[inet]\nca_bundle=" +
                          m_certificates.ca_file() + "\n"),
        m_server(std::move(organisation), testing::DirectoryLogin{},
                 m_certificates.server_cert(), m_certificates.server_key()) {
    EXPECT_TRUE(m_server.Start());
    m_settings.server = "127.0.0.1";
    m_settings.port = std::to_string(m_server.port());
    m_settings.cookie_value = "u000001*S-7f3a";
  }

  // Runs the dialog modally against script (GBK), from the script's first line.
  int Run(plat::Dialog* dialog, const std::string& script) {
    std::ofstream(m_machine.root() + "/script.txt") << plat::GbkToUtf8(script);
    std::remove((m_machine.root() + "/run/frontend.pos").c_str());
    std::remove((m_machine.root() + "/run/frontend.log").c_str());
    const int result = static_cast<int>(dialog->DoModal());
    if (result != plat::IDOK) {
      std::ifstream log(m_machine.root() + "/run/frontend.log");
      std::cerr << log.rdbuf();
    }
    return result;
  }

  const testing::Organisation& org() const { return m_server.organisation(); }

  plat::testing::TestCertificates m_certificates;
  plat::testing::TempMachine m_machine;
  testing::DirectoryServer m_server;
  ConnectionSettings m_settings;
};

}  // namespace addressbook
