/*
 * Builds the missions screen, the mission banner and the prize wheel, together with the managers
 * behind them. The mission catalogue is read once, and that same list feeds both the stored
 * progress and the visible entries, so the two start out matching. Components are linked by
 * references set here, and clips call back by method name when they end. Most buttons enter their
 * World before they look up a live component and call it, while plain show and hide buttons only
 * test a captured reference. Handlers keep a reference to the World, which therefore has to
 * outlive them.
 */
#include "scenes/progression_content.h"

#include <cmath>
#include <string>

#include "menu/auto_turn_off.h"
#include "menu/scene_objects_holder.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "progression/mission_catalog.h"
#include "progression/mission_collected_stamp.h"
#include "progression/mission_completed_side_banner.h"
#include "progression/mission_item.h"
#include "progression/missions_manager.h"
#include "progression/missions_progress.h"
#include "progression/native_share_manager.h"
#include "progression/rewards_holder.h"
#include "progression/spinner_arrow_sensor.h"
#include "progression/spinner_collider_listener.h"
#include "progression/spinner_element.h"
#include "progression/spinner_manager.h"

namespace dustup::scenes {

namespace {

using Object = engine::Ref<engine::GameObject>;

// The wheel's slices: the prizes a wheel shows before the title's are read, gold on the
// odd slices (the title's prize list is written to match).
constexpr int kScenePrizes[] = {100, 2, 200, 5, 300, 10, 500, 1};
// Taken from the prize list, so slices, angles and the arrow's arc stay in step: 8 prizes give
// arcs of 360 / 8 = 45 degrees. Keep the count even, or two gold or two plain slices will meet
// where the wheel closes.
constexpr int kSliceCount = static_cast<int>(std::size(kScenePrizes));
constexpr float kWheelRadius = 1.0f;
constexpr float kBannerSeconds = 3.0f;
constexpr float kStampSeconds = 1.0f;
constexpr float kMissionsRollOutSeconds = 0.25f;

// A handler that runs against the live component of `T` on a World's own thread of calls.
template <class T, class F>
std::function<void()> OnLive(engine::World& world, F call) {
  // The component is looked up at each press and not when the button is built, so a replaced
  // instance is picked up and a missing one makes the press do nothing.
  return [&world, call] {
    // Entered before the lookup, so that both instance() and the call run inside this world.
    engine::World::Scope scope(world);
    if (T* live = T::instance()) call(*live);
  };
}

// Creates an object with no parent, has the world keep it across scene loads, and returns the new
// component for the caller to fill in.
template <class T>
T& LongLived(SceneBuilder& b, const std::string& name) {
  engine::GameObject& object = b.Object(name);
  b.world().DontDestroyOnLoad(object);
  return object.AddComponent<T>();
}

std::vector<MissionDefinition> GameMissions(engine::World& world) {
  std::vector<std::string> problems;
  auto missions = mission_catalog::Read(mission_catalog::DefaultText(), problems);
  // Problems in the catalogue are logged and do not stop the build; whatever missions Read
  // returned are used.
  for (const auto& problem : problems) world.log().Log("Missions: " + problem);
  return missions;
}

void BuildCollectedStamp(SceneBuilder& b, MissionItem& item, engine::GameObject& entry) {
  engine::GameObject& stamp = b.Object("CollectedStamp", &entry, false);
  engine::Animator& animator = stamp.AddComponent<engine::Animator>();
  // The event at 1 s, the clip's end, names StampAnimationEnded for the stamp component added
  // below. As the default clip it needs no trigger, only the stamp being shown.
  animator.clips["Stamp"] = engine::AnimationClip{"Stamp", kStampSeconds, false, {{kStampSeconds, "StampAnimationEnded"}}};
  animator.defaultClip = "Stamp";
  stamp.AddComponent<MissionCollectedStamp>();
  // A child of the hidden stamp, so playOnAwake ties the sound to the moment the stamp appears.
  engine::AudioSource& thud = b.Object("StampSound", &stamp).AddComponent<engine::AudioSource>();
  thud.clip = "stamp";
  thud.playOnAwake = true;
  item.CollectAnimatedObject = stamp.ref();
}

void BuildMissionEntry(SceneBuilder& b, const MissionDefinition& mission, engine::GameObject& list,
                       SceneObjectsHolder& holder) {
  engine::GameObject& entry = b.Object("Mission " + mission.Name, &list);
  MissionItem& item = entry.AddComponent<MissionItem>();
  item.Name = mission.Name;
  item.Reward = mission.Reward;
  item.Limit = static_cast<float>(mission.Limit);
  b.Label("Title", mission.Name, &entry);
  engine::Text& arabic = b.Label("ArabicTitle", "", &entry);
  SetArabicTextExample& arabicText = arabic.gameObject().AddComponent<SetArabicTextExample>();
  arabicText.text = mission.ArabicName;
  // Decided once, at build time: on a phone that is not Arabic the label stays empty beside the
  // plain title.
  arabicText.SetEnabled(b.world().IsArabic());
  item.RewardText = RefOf(b.Label("RewardText", std::to_string(mission.Reward), &entry));
  // Printed from the mission's own Limit and not from the item's float, which std::to_string would
  // write with six decimals: "0/5" and not "0/5.000000".
  item.CompletionLimitText = RefOf(b.Label("CompletionLimitText", "0/" + std::to_string(mission.Limit), &entry));
  // The sharing and following missions show their button where the others show the bar.
  engine::GameObject& bar = b.Object("BarHolder", &entry, mission.Button == MissionDefinition::ExtraButton::None);
  item.BarHolder = bar.ref();
  engine::Image& fill = b.Picture("ProgressBar", &bar);
  fill.fillAmount = 0.0f;
  item.ProgressBar = RefOf(fill);
  // The handlers hold this reference instead of the item itself, so a press after the entry is
  // destroyed finds nothing and returns.
  engine::Ref<MissionItem> self = RefOf(item);
  engine::World& world = b.world();
  // Turns a MissionItem method into a button handler. There is one item per mission, so the
  // handler is bound to this very item and not to a shared instance as in OnLive.
  const auto on = [&world, self](void (MissionItem::*method)()) {
    return [&world, self, method] {
      engine::World::Scope scope(world);
      if (MissionItem* live = self.get()) (live->*method)();
    };
  };
  // Hidden at the start, with its handler already attached, so showing the button is all that is
  // needed to make it work.
  engine::Button& collect = b.Button("Collect " + mission.Name, &entry, false);
  collect.AddListener(on(&MissionItem::Collect));
  item.CollectButton = collect.gameObject().ref();
  BuildCollectedStamp(b, item, entry);
  engine::GameObject& glow = b.Picture("Glow", &entry, false).gameObject();
  glow.AddComponent<engine::Animator>();
  item.Glow = glow.ref();
  // A mission has at most one extra button. With None neither branch runs, and the item's share
  // and follow references stay unset.
  if (mission.Button == MissionDefinition::ExtraButton::Share) {
    engine::Button& share = b.Button("Share " + mission.Name, &entry);
    share.AddListener(on(&MissionItem::ShareTheGameButtonPressed));
    item.ShareTheGameButton = share.gameObject().ref();
  } else if (mission.Button == MissionDefinition::ExtraButton::Follow) {
    engine::Button& follow = b.Button("Follow " + mission.Name, &entry);
    follow.AddListener(on(&MissionItem::FollowUsOnInstagramButtonPressed));
    item.FollowUsButton = follow.gameObject().ref();
    item.FollowUsAddress = kFollowUsAddress;
  }
  // Appends in catalogue order and clears nothing, so building the screen twice with the same
  // holder would list each mission twice.
  holder.MissionItems.push_back(entry.ref());
}

void BuildMissionsScreen(SceneBuilder& b, const std::vector<MissionDefinition>& missions, UIManager& ui,
                         SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& screen = b.Object("MissionsScreen", &canvas, false);
  Object screenRef = screen.ref();
  b.Button("MissionsButton", &canvas).AddListener([screenRef] {
    if (screenRef) screenRef->SetActive(true);
  });
  // Closing slides the screen away; its last frame hides it.
  auto& slide = screen.AddComponent<engine::Animator>();
  // The "TurnOff" event at 0.25 s is meant for the AutoTurnOff added below; without that component
  // the screen would slide away but stay active.
  slide.clips["RollOut"] = {"RollOut", kMissionsRollOutSeconds, false, {{kMissionsRollOutSeconds, "TurnOff"}}};
  slide.triggerClips["RollOut"] = "RollOut";
  screen.AddComponent<AutoTurnOff>();
  ui.MissionScreen = screenRef;
  // Closing goes through the UIManager and not straight to SetActive(false), which would cut off
  // the slide.
  b.Button("CloseMissionsButton", &screen).AddListener([&world = b.world()] {
    engine::World::Scope scope(world);
    if (UIManager* shell = UIManager::instance()) shell->BackButtonFromMissions();
  });
  engine::GameObject& list = b.Object("MissionsList", &screen);
  for (const auto& mission : missions) BuildMissionEntry(b, mission, list, holder);
}

void BuildWheel(SceneBuilder& b, SpinnerManager& spinner, engine::GameObject& page) {
  engine::GameObject& wheel = b.Object("SpinCircle", &page);
  // One object plays both parts: it is the circle that spins and the holder of the rewards list.
  spinner.SpinCircle = spinner.RewardsHolderObject = wheel.ref();
  RewardsHolder& holder = wheel.AddComponent<RewardsHolder>();
  for (int i = 0; i < kSliceCount; ++i) {
    // Slice 0 at the top, the others clockwise, each an equal arc.
    const float angle = (90.0f - 360.0f / kSliceCount * static_cast<float>(i)) * 0.017453292519943295f;
    engine::GameObject& slice = b.Object("Slice " + std::to_string(i), &wheel);
    // Slices 0, 1 and 2 lie at 90, 45 and 0 degrees, which puts them at about (0, 1), (0.71, 0.71)
    // and (1, 0). The angle falls as i grows, and that makes the order clockwise.
    slice.transform().SetLocalPosition({kWheelRadius * std::cos(angle), kWheelRadius * std::sin(angle), 0.0f});
    SpinnerElement& element = slice.AddComponent<SpinnerElement>();
    element.IsGold = i % 2 == 1;
    // Bound before SetReward, so the slice already has its label when the prize arrives.
    element.PrizeText = RefOf(b.Label("PrizeText", "", &slice));
    element.SetReward(kScenePrizes[i]);
    b.Object("SliceArea", &slice).AddComponent<SpinnerColliderListener>();
    // Pushed in loop order, so an index in RewardsList is also the slice's number counted
    // clockwise from the top.
    holder.RewardsList.push_back(slice.ref());
  }
  // A child of the page and not of the wheel, so it stays in place while the wheel turns. At 1.2
  // times the radius it sits just beyond slice 0.
  engine::GameObject& arrow = b.Object("SpinnerArrow", &page);
  arrow.SetTag("SpinnerArrow");
  arrow.transform().SetLocalPosition({0.0f, kWheelRadius * 1.2f, 0.0f});
  SpinnerArrowSensor& sensor = arrow.AddComponent<SpinnerArrowSensor>();
  sensor.Wheel = wheel.ref();
  sensor.SliceArcDegrees = 360.0f / kSliceCount;
  // Off until something enables it; the spinner gets the reference it needs for that on the next
  // line.
  sensor.SetEnabled(false);
  spinner.ArrowCollider = RefOf(sensor);
}

void BuildSpinner(SceneBuilder& b, engine::GameObject& canvas) {
  engine::World& world = b.world();
  // The manager has an object of its own outside the page, so it stays active while the page is
  // hidden.
  SpinnerManager& spinner = b.Object("SpinnerManager").AddComponent<SpinnerManager>();
  spinner.FreeGiftObject = b.Object("FreeGiftObject", &canvas).ref();
  b.Button("SpinnerButton", &canvas).AddListener(OnLive<SpinnerManager>(world, [](SpinnerManager& s) { s.SpinnerButtonClicked(); }));
  engine::GameObject& page = b.Object("SpinnerPage", &canvas, false);
  spinner.SpinnerPage = page.ref();
  Object pageRef = page.ref();
  // Only hides the page. The spinner is not told, and nothing is reset here.
  b.Button("CloseSpinnerButton", &page).AddListener([pageRef] {
    if (pageRef) pageRef->SetActive(false);
  });
  BuildWheel(b, spinner, page);
  spinner.SpinNumberText = RefOf(b.Label("SpinNumberText", "", &page));
  b.Button("SpinButton", &page).AddListener(OnLive<SpinnerManager>(world, [](SpinnerManager& s) { s.StartSpin(); }));
  b.Button("SpinVideoButton", &page).AddListener(OnLive<SpinnerManager>(world, [](SpinnerManager& s) { s.SpinClickVideo(); }));
  spinner.WatchVideoTexts = b.Object("WatchVideoTexts", &page).ref();
  spinner.LockedSpinButton = b.Object("LockedSpinButton", &page, false).ref();
  // Hangs on the canvas beside the page, so the locked notice and its timer can be shown while the
  // page is closed.
  engine::GameObject& locked = b.Object("SpinnerLocked", &canvas, false);
  spinner.LockedObject = locked.ref();
  spinner.TimerText = RefOf(b.Label("TimerText", "", &locked));
}

}  // namespace

// Needs only the builder, ui and canvas, so it can be called without the rest of the progression
// content.
void BuildMissionBanner(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& object = b.Object("MissionSideBanner", &canvas, false);
  engine::Animator& animator = object.AddComponent<engine::Animator>();
  // Showing the object starts "Rise" as its default clip, and the event at 3 s names HideBanner,
  // so the banner's time on screen is the clip's length.
  animator.clips["Rise"] = engine::AnimationClip{"Rise", kBannerSeconds, false, {{kBannerSeconds, "HideBanner"}}};
  animator.defaultClip = "Rise";
  MissionCompletedSideBanner& banner = object.AddComponent<MissionCompletedSideBanner>();
  engine::Text& title = b.Label("MissionTitle", "", &object);
  // Disabled at first, so the title is not handled as Arabic text until something enables the
  // component.
  title.gameObject().AddComponent<SetArabicTextExample>().SetEnabled(false);
  banner.MissionTitle = RefOf(title);
  banner.DescEnglish = b.Label("DescEnglish", "Mission completed!", &object).gameObject().ref();
  banner.DescArabic = b.Label("DescArabic", "", &object).gameObject().ref();
  ui.MissionSideBannerObject = object.ref();
}

void BuildProgressionContent(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  const std::vector<MissionDefinition> missions = GameMissions(b.world());
  // Filled from the list that also builds the entries below; a separate read could let progress
  // and screen drift apart.
  LongLived<MissionsProgress>(b, "MissionsProgress").Missions = MissionsProgress::InitialList(missions);
  LongLived<MissionsManager>(b, "MissionsManager");
  // Unlike the two managers above, this one is an ordinary scene object and is not kept across
  // scene loads.
  b.Object("NativeShareManager").AddComponent<NativeShareManager>().GameSmartLink = kGameSmartLink;
  BuildMissionsScreen(b, missions, ui, holder, canvas);
  BuildMissionBanner(b, ui, canvas);
  BuildSpinner(b, canvas);
}

}  // namespace dustup::scenes
