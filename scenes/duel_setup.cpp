/*
 * Puts a World into the state a duel needs without going through the menus: the menu scene creates
 * the shared components, then PrepareDuel writes fighters, mode and rounds into them and requests
 * the game scene. StartAtMenu has to come first, since PrepareDuel dereferences the instances
 * unchecked.
 */
#include "scenes/duel_setup.h"

#include "duel/ai_manager.h"
#include "duel_net/participants_data.h"
#include "scenes/scene_settings.h"
#include "shop/shop_data.h"

namespace dustup::scenes {

namespace {

// A gun already in the catalog is returned as it is and the damage argument is ignored. An unknown
// id is added with its id as display name, so a second fighter with that id shares the same
// record, including the first fighter's damage.
item_records::GunRef CatalogGun(ShopData& catalog, const std::string& id, int damage, engine::World& world) {
  for (const auto& gun : catalog.GunsObjects) {
    if (gun->itemID == id) return gun;
  }
  auto gun = std::make_shared<item_records::Guns>();
  gun->itemID = id;
  gun->DisplayName = id;
  gun->Damage = damage;
  gun->GunPrefab = world.resources().Load(item_records::GunResourcePath(id));
  catalog.GunsObjects.push_back(gun);
  return gun;
}

void Fill(Participant& p, const FighterSetup& fighter, ShopData& catalog, engine::World& world) {
  p.name = fighter.name;
  p.playfabID = fighter.playfabID;
  p.Gender = fighter.gender;
  p.TotalHealth = fighter.health;
  // Taken from the setup, so it can differ from the Damage of a gun that was already in the
  // catalog.
  p.TotalDamage = fighter.damage;
  p.selectedGun = CatalogGun(catalog, fighter.gunId, fighter.damage, world);
}

}  // namespace

void StartAtMenu(engine::World& world) {
  world.LoadScene(kMenuSceneIndex);
  // One frame builds the scene and the next starts it; the zero step passes no game time.
  world.Tick(0.0f);
  world.Tick(0.0f);
}

void PrepareDuel(engine::World& world, const FighterSetup& local, const FighterSetup& opponent,
                 MatchMakingManager::MatchMode mode, bool computerOpponent, const ModeRounds& rounds) {
  engine::World::Scope scope(world);
  ShopData& catalog = *ShopData::instance();
  ParticipantsData& participants = *ParticipantsData::instance();
  Fill(participants.LocalPlayer, local, catalog, world);
  Fill(participants.OpponentPlayer, opponent, catalog, world);
  MatchMakingManager& mm = *MatchMakingManager::instance();
  mm.CurrentMatchMode = mode;
  mm.RookieRounds = rounds.rookie;
  mm.ProRounds = rounds.pro;
  mm.NewbieRounds = rounds.newbie;
  mm.FriendlyRounds = rounds.friendly;
  AIManager::instance()->AIIsActive = computerOpponent;
  // Comes last so that participants, mode and rounds are in place before the scene is built in a
  // later frame.
  world.LoadScene(kGameSceneIndex);
}

}  // namespace dustup::scenes
