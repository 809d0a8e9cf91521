#pragma once

#include <vector>

#include "platform/engine/Components.h"
#include "rules/GameSignals.h"

namespace Tessel {

// A coin counter; follows BankrollUpdatedSignal while it exists.
class BankrollUI : public Platform::Engine::Component {
 public:
  explicit BankrollUI(std::vector<Platform::Engine::Text*> textCoins);

  // Writes the balance of the player record (0 without one) and starts following the signal.
  void Start() override;
  void OnDestroy() override;

  void SetCoin(int coin);

 private:
  void OnBankrollUpdated(const BankrollUpdatedSignal& signal);
  void Refresh();

  std::vector<Platform::Engine::Text*> _textCoins;
  bool _bound = false;
};

}  // namespace Tessel
