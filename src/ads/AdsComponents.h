#pragma once
namespace bt {
// Registers the ads components so data files can name them.
void RegisterAdsComponents();
}  // namespace bt
