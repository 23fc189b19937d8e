/*
 * Enters the ad controller in the global component registry under "AdManager".
 */
#include "ads/AdsComponents.h"

#include "ads/AdManager.h"

namespace bt {

void RegisterAdsComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<AdManager>("AdManager");
}

}  // namespace bt
