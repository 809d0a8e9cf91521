/*
 * Shows one tile theme as a cell, pairing its colours with the pictures by index up to the shorter
 * list.
 */
#include "ui/ThemeCellUI.h"

#include <cctype>

#include "ui/UiCommon.h"

namespace Tessel {

void ThemeCellUI::Setup(const Platform::Art::TileThemeConfig& config) {
  // Only the address is kept, so the configuration must outlive the cell.
  _config = &config;
  for (std::size_t i = 0; i < config.spriteConfigs.size() && i < _p.imgCats.size(); ++i) {
    const auto& colour = config.spriteConfigs[i];
    if (_p.imgCats[i] && !colour.sprs.empty())
      _p.imgCats[i]->sprite = UiCommon::SpriteOf(colour.GetSprite(0));
  }
  if (_p.textName) {
    std::string name = config.id;
    // The cast is needed because toupper is undefined for negative char values other than EOF.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    _p.textName->SetText(name);
  }
}

void ThemeCellUI::SetSelected(bool selected) {
  if (_p.imgSelected) _p.imgSelected->color = selected ? _selectedColor : Platform::Color::White();
}

}  // namespace Tessel
