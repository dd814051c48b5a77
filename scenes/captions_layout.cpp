#include "scenes/ui_layout.h"

#include <array>

namespace dustup::scenes {

namespace {

// What a player reads on the buttons, fields and titles that have no label of their own,
// in both languages. A name ending in '*' is every object whose name starts so (the
// store's packs, the missions' buttons).
constexpr std::array kCaptions{
    // The start: the welcome, the name and the fighter.
    Caption{"BeginTutorialButton", "Start the tutorial", "ابدأ التدريب"},
    Caption{"NickNameInput", "Type your name", "اكتب اسمك"},
    Caption{"SubmitDisplayNameButton", "OK", "موافق"},
    Caption{"MaleCharacterButton", "Cowboy", "راعي البقر"},
    Caption{"FemaleCharacterButton", "Cowgirl", "راعية البقر"},
    Caption{"CloseDisplayNameErrorPopup", "OK", "موافق"},
    Caption{"Close", "Close", "إغلاق", Icon::Close},
    // The menu's buttons.
    Caption{"PlayButton", "Play", "العب"},
    Caption{"SocialButton", "Friends", "الأصدقاء"},
    Caption{"LeaderboardButton", "Ranks", "الترتيب"},
    Caption{"MyProfileButton", "Profile", "ملفي"},
    Caption{"SettingsButton", "Settings", "الإعدادات"},
    Caption{"PrivacyPolicyButton", "Privacy", "الخصوصية"},
    Caption{"FollowUsButton", "Follow us", "تابعنا"},
    Caption{"InventoryButton", "Outfit", "الملابس"},
    Caption{"StoreButton", "Store", "المتجر"},
    Caption{"MissionsButton", "Missions", "المهام"},
    Caption{"SpinnerButton", "Daily spin", "العجلة"},
    Caption{"ChatOpenButton", "Chat", "الدردشة"},
    Caption{"OnlineRoomsButton", "Rooms", "الغرف"},
    // The lobby and the modes.
    Caption{"QuickChallengeButton", "Quick duel", "مبارزة سريعة"},
    Caption{"MultiplayerButton", "Choose a mode", "اختر النمط"},
    Caption{"CloseLobbyButton", "Close", "إغلاق", Icon::Close},
    Caption{"NewbieChallengeButton", "Newcomers", "المبتدئون"},
    Caption{"ProChallengeButton", "Pro duel", "المحترفون"},
    Caption{"CloseModesButton", "Close", "إغلاق", Icon::Close},
    Caption{"CancelMatchButton", "Cancel", "إلغاء"},
    // The rooms.
    Caption{"RefreshRoomsButton", "Refresh", "تحديث"},
    Caption{"BackFromRoomsSelection", "Back", "رجوع", Icon::Back},
    Caption{"NoRoomsCreateRoomButton", "Create a room", "أنشئ غرفة"},
    Caption{"FooterCreateRoomButton", "Create a room", "أنشئ غرفة"},
    Caption{"CreateRoomButton", "Create", "أنشئ"},
    Caption{"BackButtonFromRoomsCreation", "Back", "رجوع", Icon::Back},
    Caption{"JoinButton", "Join", "انضم"},
    Caption{"FeesDecreaseButton", "-", "-"},
    Caption{"FeesIncreaseButton", "+", "+"},
    Caption{"RoundsDecreaseButton", "-", "-"},
    Caption{"RoundsIncreaseButton", "+", "+"},
    Caption{"CurrencyToggleButton", "Silver / gold", "فضة / ذهب"},
    Caption{"AcceptChallengeButton", "Accept", "اقبل"},
    Caption{"DeclineChallengeButton", "Decline", "ارفض"},
    // The store and the outfit.
    Caption{"GoldTabButton", "Gold", "ذهب", Icon::Gold},
    Caption{"BackFromStoreButton", "Back", "رجوع", Icon::Back},
    Caption{"GoldPack_50", "50 gold", "50 ذهب", Icon::Gold},
    Caption{"GoldPack_120", "120 gold", "120 ذهب", Icon::Gold},
    Caption{"GoldPack_300", "300 gold", "300 ذهب", Icon::Gold},
    Caption{"GoldPack_700", "700 gold", "700 ذهب", Icon::Gold},
    Caption{"GoldPack_1500", "1500 gold", "1500 ذهب", Icon::Gold},
    Caption{"GoldPack_*", "Buy gold", "اشتر ذهبا", Icon::Gold},
    Caption{"SilverOffer_10", "1000 silver for 10 gold", "1000 فضة مقابل 10 ذهب", Icon::Silver},
    Caption{"SilverOffer_25", "2750 silver for 25 gold", "2750 فضة مقابل 25 ذهب", Icon::Silver},
    Caption{"SilverOffer_50", "6000 silver for 50 gold", "6000 فضة مقابل 50 ذهب", Icon::Silver},
    Caption{"SilverOffer_100", "13000 silver for 100 gold", "13000 فضة مقابل 100 ذهب", Icon::Silver},
    Caption{"SilverOffer_*", "Buy silver", "اشتر فضة", Icon::Silver},
    Caption{"BackFromInventoryButton", "Back", "رجوع", Icon::Back},
    Caption{"Inventory_CharactersButton", "Clothes", "الملابس"},
    Caption{"Inventory_GunsButton", "Guns", "المسدسات"},
    Caption{"Inventory_NextButton", ">", ">"},
    Caption{"Inventory_PreviousButton", "<", "<"},
    Caption{"SelectButton", "Wear", "البس"},
    Caption{"SelectedButton", "Worn", "ملبوس"},
    Caption{"CashBuyButton", "Buy", "اشتر", Icon::Silver},
    Caption{"GoldBuyButton", "Buy", "اشتر", Icon::Gold},
    Caption{"HatsButton", "Hats", "القبعات"},
    Caption{"HeadsButton", "Heads", "الرؤوس"},
    Caption{"ShirtsButton", "Shirts", "القمصان"},
    Caption{"PantsButton", "Trousers", "السراويل"},
    Caption{"BootsButton", "Boots", "الأحذية"},
    Caption{"BackFromCustomizationPartsButton", "Back", "رجوع", Icon::Back},
    Caption{"CustomizationBuyButton", "Buy", "اشتر"},
    Caption{"CustomizationSelectButton", "Wear", "البس"},
    Caption{"EntryPurchaseSilverButton", "Buy", "اشتر", Icon::Silver},
    Caption{"EntryPurchaseGoldButton", "Buy", "اشتر", Icon::Gold},
    Caption{"EntrySelectButton", "Wear", "البس"},
    Caption{"EntrySelectedButton", "Worn", "ملبوس"},
    // Missions and the spinner.
    Caption{"CloseMissionsButton", "Close", "إغلاق", Icon::Close},
    Caption{"Collect *", "Collect", "اجمع"},
    Caption{"Share *", "Share", "شارك"},
    Caption{"Follow *", "Follow", "تابع"},
    Caption{"SpinButton", "Spin", "أدر"},
    Caption{"SpinVideoButton", "Spin again", "أدر مرة أخرى"},
    Caption{"LockedSpinButton", "Locked", "مقفل", Icon::Lock},
    Caption{"CloseSpinnerButton", "Close", "إغلاق", Icon::Close},
    // Friends, the leaderboard, the profile and the chat.
    Caption{"BackFromSocialButton", "Back", "رجوع", Icon::Back},
    Caption{"MyFriendsTabButton", "My friends", "أصدقائي"},
    Caption{"SearchTabButton", "Search", "بحث"},
    Caption{"SearchFriendInput", "A player's name", "اسم اللاعب"},
    Caption{"SearchFriendButton", "Search", "بحث"},
    Caption{"AddFriendButton", "Add", "أضف"},
    Caption{"RemoveFriendButton", "Remove", "احذف"},
    Caption{"ChallengeFriendButton", "Duel", "بارز"},
    Caption{"*MoreInfoButton", "Profile", "الملف"},
    Caption{"MoreInfoAboutThePlayerButton", "Profile", "الملف"},
    Caption{"PlayerInfoButton", "Profile", "الملف"},
    Caption{"BackFromLeaderboardButton", "Back", "رجوع", Icon::Back},
    Caption{"KillsTabButton", "Most kills", "الأكثر قتلا"},
    Caption{"SilverTabButton", "Silver", "فضة", Icon::Silver},
    Caption{"PlayerInfoAddFriendButton", "Add friend", "أضف صديقا"},
    Caption{"PlayerInfoCloseButton", "Close", "إغلاق", Icon::Close},
    Caption{"ChatInputField", "Say something", "قل شيئا"},
    Caption{"ChatSendButton", "Send", "أرسل"},
    Caption{"ChatCloseButton", "Close", "إغلاق", Icon::Close},
    // Settings, consent, update.
    Caption{"MusicSwitch", "Music", "الموسيقى"},
    Caption{"SoundsSwitch", "Sounds", "الأصوات"},
    Caption{"BloodSwitch", "Blood", "الدم"},
    Caption{"LanguageButton", "العربية", "English"},
    Caption{"CloseSettingsButton", "Close", "إغلاق", Icon::Close},
    Caption{"AcceptPolicyButton", "I agree", "أوافق"},
    Caption{"PolicyLinkButton", "Read the policy", "اقرأ السياسة"},
    Caption{"UpdateGameButton", "Update", "حدّث"},
    // The duel.
    Caption{"StartGameButton", "Start the duel", "ابدأ المبارزة"},
    Caption{"ShootingButton", "Fire", "أطلق"},
    Caption{"QuickChatButton", "Chat", "دردشة"},
    Caption{"EmojiButton0", ":)", ":)"},
    Caption{"EmojiButton1", ":(", ":("},
    Caption{"EmojiButton2", ":D", ":D"},
    Caption{"EmojiButton3", ";)", ";)"},
    Caption{"ContinueButton", "Continue", "تابع"},
    Caption{"MainMenuButton", "Menu", "القائمة"},
    Caption{"YouLostMatch", "You lost the duel", "خسرت المبارزة"},
    Caption{"DrawMatch", "The duel is a draw", "المبارزة تعادل"},
    // Figures: what each one counts, beside it.
    Caption{"CashCountText", "", "", Icon::Silver},
    Caption{"GoldCountText", "", "", Icon::Gold},
    Caption{"CashPriceText", "", "", Icon::Silver},
    Caption{"GoldPriceText", "", "", Icon::Gold},
    Caption{"OnlinePlayersText", "Online", "متصل"},
    Caption{"EntrySilverPriceText", "", "", Icon::Silver},
    Caption{"EntryGoldPriceText", "", "", Icon::Gold},
    Caption{"EntryHealthAmountText", "HP", "صحة"},
    Caption{"TotalHealthAmountText", "Health", "الصحة"},
    Caption{"TotalDamageAmountText", "Damage", "الضرر"},
    Caption{"SpinNumberText", "Spins", "الدورات"},
    Caption{"*FeesText", "Fee", "الرسوم"},
    Caption{"*RewardText", "Prize", "الجائزة"},
    Caption{"*RoundsText", "Rounds", "الجولات"},
    Caption{"MissionsBadge", "!", "!"},
    Caption{"ChatBadge", "!", "!"},
    Caption{"FreeGiftObject", "Free spin!", "دورة مجانية!"},
    // A fighter's figures, on the versus screen and the profile.
    Caption{"*KillsText", "Kills", "القتلى"},
    Caption{"*DeathsText", "Deaths", "الوفيات"},
    Caption{"*FastestKillText", "Fastest", "الأسرع"},
    Caption{"*SilverCountText", "", "", Icon::Silver},
    Caption{"*GoldCountText", "", "", Icon::Gold},
    Caption{"*HealthText", "Health", "الصحة"},
    Caption{"*DamageText", "Damage", "الضرر"},
    // The titles of boards and screens.
    Caption{"PlayerInfoPopup", "Profile", "الملف الشخصي"},
    Caption{"ChallengeModes", "Choose a mode", "اختر النمط"},
    Caption{"RoomsSelection", "Rooms", "الغرف"},
    Caption{"RoomCreation", "Open a room", "افتح غرفة"},
    Caption{"NoRoomsAvailable", "No rooms are open yet", "لا توجد غرف مفتوحة بعد"},
    Caption{"MissionsScreen", "Missions", "المهام"},
    Caption{"SpinnerPage", "Daily spin", "العجلة اليومية"},
    Caption{"ChatPanel", "Saloon talk", "حديث الصالون"},
    Caption{"DisplayNamePopup", "What do they call you, stranger?", "ما اسمك أيها الغريب؟"},
    Caption{"ChooseCharacterPopup", "Choose your fighter", "اختر مقاتلك"},
    Caption{"GDPRPanel", "We keep your duels and progress on our server. Do you agree?",
            "نحفظ مبارزاتك وتقدمك على خادمنا. هل توافق؟"},
    Caption{"UITutorial", "Press Play to choose your first duel", "اضغط العب لتختار مبارزتك الأولى"},
    Caption{"WatchVideoTexts", "A short film gives you another spin", "فيلم قصير يمنحك دورة أخرى"},
    Caption{"CollectedStamp", "Done", "تم"},
    Caption{"VSScreen", "Versus", "المواجهة"},
    Caption{"OpponentLoading", "Finding a rival...", "نبحث عن خصم..."},
    Caption{"RoomsSelectionLoading", "Looking for rooms...", "نبحث عن غرف..."},
    Caption{"FriendsLoading", "Loading...", "جار التحميل..."},
    Caption{"PlayerInfoLoading", "Loading...", "جار التحميل..."},
    Caption{"NoResultMyFriendsObject", "No friends yet: find them under Search", "لا أصدقاء بعد: ابحث عنهم"},
    Caption{"NoResultSearchObject", "Nobody goes by that name", "لا أحد بهذا الاسم"},
    Caption{"FriendAddedPopup", "Friend added", "أضيف الصديق"},
    Caption{"AlreadyFriendsPopup", "You are friends already", "أنتما صديقان بالفعل"},
    Caption{"RoomDoesNotExist", "That room is gone", "لم تعد الغرفة موجودة"},
    Caption{"RoomIsFullPopup", "That room is full", "الغرفة ممتلئة"},
    Caption{"FriendlyTimeoutPopup", "Your friend did not answer", "لم يرد صديقك"},
    Caption{"CustomChallengeSidePopup", "A duel challenge", "تحدي مبارزة"},
    Caption{"NotEnoughSilverPopup", "Not enough silver", "لا تكفي الفضة"},
    Caption{"NotEnoughGoldPopup", "Not enough gold", "لا يكفي الذهب"},
    Caption{"CloseNotEnoughSilverPopup", "OK", "موافق"},
    Caption{"CloseNotEnoughGoldPopup", "OK", "موافق"},
    Caption{"NoInternetPopup", "No connection to the server", "لا اتصال بالخادم"},
    Caption{"SomethingWentWrongPopup", "Something went wrong", "حدث خطأ ما"},
    Caption{"BanPopup", "This account is banned", "هذا الحساب محظور"},
    Caption{"NoAdsPopup", "Ads are off", "الإعلانات متوقفة"},
    Caption{"UpdateGamePopup", "A new version of the game is out", "صدرت نسخة جديدة من اللعبة"},
    Caption{"OpponentLeft", "Your rival left the duel", "غادر خصمك المبارزة"},
    Caption{"MiniCalibrate", "Hold the phone upright", "أمسك الهاتف مستقيما"},
    Caption{"AnimatedPhoneTraining", "Down, then up and fire", "للأسفل ثم للأعلى وأطلق"},
    Caption{"TiltDeviceToDraw", "Tilt down to draw (move the pointer down)", "أمل الهاتف للأسفل لتسحب مسدسك"},
    Caption{"AimAndShoot", "Aim at your rival and fire", "صوّب على خصمك وأطلق"},
    Caption{"TiltDownCheckMark", "Done", "تم"},
    Caption{"AimAndShootCheckMark", "Done", "تم"},
    // Icons that stand for something.
    Caption{"*SilverIcon", "", "", Icon::Silver},
    Caption{"*GoldIcon", "", "", Icon::Gold},
    Caption{"SilverIcon", "", "", Icon::Silver},
    Caption{"GoldIcon", "", "", Icon::Gold},
    Caption{"OpponentLeftSilverIcon", "", "", Icon::Silver},
    Caption{"OpponentLeftGoldIcon", "", "", Icon::Gold},
};

bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.size() > 1 && pattern.front() == '*') {
    pattern.remove_prefix(1);
    return name.size() >= pattern.size() && name.substr(name.size() - pattern.size()) == pattern;
  }
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return name.substr(0, pattern.size()) == pattern;
  }
  return pattern == name;
}

}  // namespace

const Caption* WrittenCaption(std::string_view objectName) {
  for (const Caption& caption : kCaptions) {
    if (Matches(caption.name, objectName)) return &caption;
  }
  return nullptr;
}

}  // namespace dustup::scenes
