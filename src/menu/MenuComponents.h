#pragma once
// Registers the main menu's components with the component registry.

namespace bt {

void RegisterMenuComponents();

}  // namespace bt
