// The link client on the OrvoNSim program.
#pragma once

#include "common/sim_link_client.h"

namespace simtest {

class LinkClient : public SimLinkClient {
 public:
  bool Start(const std::string& outputFile) { return SimLinkClient::Start(ORVONSIM_PATH, outputFile); }
};

}  // namespace simtest
