#pragma once
// Makes the shop's components known to scene and template data.

namespace bt {

void RegisterShopComponents();

}  // namespace bt
