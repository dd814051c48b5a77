/*
 * Maps a relay error code to a fixed English phrase through one switch; it keeps no state and
 * allocates nothing.
 */
#include "protocol/relay/error_code.h"

namespace dustup::protocol::relay {

// The result points at a string literal, so it stays valid for the whole run and the caller must
// not free it. The phrases are for people; programs should compare the numeric code instead.
const char* ErrorText(ErrorCode code) {
  // There is no default label, so a compiler that checks switches over enums can report a new code
  // that has no phrase here.
  switch (code) {
    case ErrorCode::Ok: return "ok";
    case ErrorCode::InvalidMessage: return "invalid message";
    case ErrorCode::MessageTooLarge: return "message too large";
    case ErrorCode::NotConnected: return "not connected";
    case ErrorCode::AlreadyConnected: return "already connected";
    case ErrorCode::Replaced: return "replaced by a newer connection of the same player";
    case ErrorCode::TooManyMessages: return "too many messages";
    case ErrorCode::InvalidAuthentication: return "invalid authentication";
    case ErrorCode::GameVersionMismatch: return "game version mismatch";
    case ErrorCode::ServerFull: return "server full";
    case ErrorCode::AuthenticationTimeout: return "no authentication in time";
    case ErrorCode::AccountBanned: return "account banned";
    case ErrorCode::AlreadyInRoom: return "already in a room";
    case ErrorCode::NotInRoom: return "not in a room";
    case ErrorCode::GameDoesNotExist: return "game does not exist";
    case ErrorCode::GameFull: return "game full";
    case ErrorCode::GameClosed: return "game closed";
    case ErrorCode::NoRandomMatchFound: return "no random match found";
    case ErrorCode::GameIdAlreadyExists: return "game id already exists";
    case ErrorCode::InvalidRoomOptions: return "invalid room options";
    case ErrorCode::RoomLimitReached: return "room limit reached";
    case ErrorCode::PropertiesTooLarge: return "properties too large";
    case ErrorCode::CacheFull: return "room cache full";
    case ErrorCode::NotMasterClient: return "not the master client";
    case ErrorCode::InvalidObjectId: return "invalid object id";
    case ErrorCode::InternalError: return "internal error";
  }
  // Reached when a number outside the enum was cast to ErrorCode: 15, for instance, lies in the
  // gap between AccountBanned (14) and AlreadyInRoom (20).
  return "unknown error";
}

}  // namespace dustup::protocol::relay
