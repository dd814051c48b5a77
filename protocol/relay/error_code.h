#pragma once

namespace dustup::protocol::relay {

// Why the relay refused a request. The numbers travel on the wire; the realtime client
// mirrors them, so they never change meaning once released.
enum class ErrorCode : int {
  Ok = 0,
  InvalidMessage = 1,      // not a JSON object, unknown type, or a field of the wrong kind
  MessageTooLarge = 2,
  NotConnected = 3,        // a request before the connection was admitted
  AlreadyConnected = 4,
  Replaced = 5,            // the same player connected again; this older connection ends
  TooManyMessages = 6,     // over the connection's budget of messages or bytes
  InvalidAuthentication = 10,
  GameVersionMismatch = 11,
  ServerFull = 12,
  AuthenticationTimeout = 13,  // no admission request within the deadline
  AccountBanned = 14,
  AlreadyInRoom = 20,
  NotInRoom = 21,
  GameDoesNotExist = 22,
  GameFull = 23,
  GameClosed = 24,
  NoRandomMatchFound = 25,
  GameIdAlreadyExists = 26,
  InvalidRoomOptions = 27,
  RoomLimitReached = 28,
  PropertiesTooLarge = 29,
  CacheFull = 30,
  NotMasterClient = 31,
  InvalidObjectId = 32,
  InternalError = 99,
};

// A short readable form for log lines and error messages.
const char* ErrorText(ErrorCode code);

}  // namespace dustup::protocol::relay
