// PLACEHOLDER until the match's rendering lands.
#include "game/match/game.h"

void Game::Draw() {}
void Game::DrawBody(b2Body*) {}
void Game::DrawShapeOutline(b2Fixture*, const b2Transform&, std::uint32_t) {}
