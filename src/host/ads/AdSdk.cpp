#include "host/ads/AdSdk.h"

#include "host/ads/LocalAdNetwork.h"

namespace bt::adsdk {

namespace {
// The network of the run; set by the program (and cleared by the network
// when it goes), read on the main thread only.
LocalAdNetwork* g_network = nullptr;
}  // namespace

void AdSdk::SetNetwork(LocalAdNetwork* network) {
    g_network = network;
}

LocalAdNetwork* AdSdk::Network() {
    return g_network;
}

std::shared_ptr<AdNative> AdSdk::CreateAdNative(Handle<Object> owner) {
    return g_network != nullptr ? g_network->CreateAdNative(owner) : nullptr;
}

ExpressAdManager* AdSdk::GetExpressAdManager() {
    return g_network != nullptr ? &g_network->ExpressManager() : nullptr;
}

Activity AdSdk::CurrentActivity() {
    return g_network != nullptr ? g_network->CurrentActivity() : Activity{};
}

}  // namespace bt::adsdk
