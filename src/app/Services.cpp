/*
 * Creates the HTTP client and the local ad network for a run and publishes both through global
 * pointers, which are cleared again before the objects are deleted. WriteAdsSummary reads through
 * those pointers, so it has to run while the services exist to report real ad and request counts.
 */
#include "app/Services.h"

#include "ads/AdManager.h"
#include "host/ads/AdSdk.h"

namespace bt {

GameServices::GameServices(Engine& engine, const ServicesConfig& config) : m_engine(engine) {
    AdManager::Configure(config);
    m_http = std::make_unique<HttpClient>(engine, config.http);
    HttpClient::SetCurrent(m_http.get());
    adsdk::LocalAdNetworkOptions ads = config.adNetwork;
    // Replaces whatever seed the config held with the run's own.
    ads.seed = engine.Options().seed;
    m_ads = std::make_unique<adsdk::LocalAdNetwork>(engine, ads);
    adsdk::AdSdk::SetNetwork(m_ads.get());
    engine.AddSystem(m_ads.get(), SystemSlot::SERVICES);
}

GameServices::~GameServices() {
    // Leaves the engine and AdSdk first, so neither keeps a pointer to a deleted network.
    m_engine.RemoveSystem(m_ads.get());
    adsdk::AdSdk::SetNetwork(nullptr);
    m_ads.reset();
    HttpClient::SetCurrent(nullptr);
    m_http.reset();
}

void WriteAdsSummary(Engine& /*engine*/, nlohmann::json& j) {
    nlohmann::json shown = nlohmann::json::object();
    const adsdk::LocalAdNetwork* ads = adsdk::AdSdk::Network();
    for (adsdk::AdKind kind : {adsdk::AdKind::REWARDED, adsdk::AdKind::INTERSTITIAL, adsdk::AdKind::BANNER}) {
        // Without a network the kinds are still written, as 0.
        shown[adsdk::AdKindName(kind)] = ads != nullptr ? ads->Shown(kind) : 0;
    }
    j["adsShown"] = shown;
    j["rewardsGranted"] = AdManager::rewardsGranted;
    const HttpClient* http = HttpClient::Current();
    j["reportRequests"] = http != nullptr ? http->Requests() : 0;
}

}  // namespace bt
