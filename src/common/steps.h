#pragma once

// Numbers of the program's steps that can fail and run through the trap. An error report shows the
// number of the step that raised it, so these numbers are part of what the
// operator sees and of the help text; they never change.
namespace pelm::step {

// Start-up scan.
inline constexpr int kOpenPort = 1230;
// A failed send of the start-up request carries the number of the step that
// follows the send; the trap's restart rule keys on it.
inline constexpr int kStartupSend = 1250;
inline constexpr int kStartupRead = 1270;

// Acquisition screen.
inline constexpr int kCreateFrameFile = 1650;
inline constexpr int kScanSend = 1680;
inline constexpr int kScanRead = 1720;
inline constexpr int kWriteValue = 1750;
inline constexpr int kCloseFrameFile = 1810;

// Frame file reader.
inline constexpr int kOpenFrameFile = 2270;
inline constexpr int kReadLine = 2300;
inline constexpr int kSetCell = 2310;

// Help pager.
inline constexpr int kOpenHelp = 2860;
inline constexpr int kReadHelpLine = 2910;

// The plant link: the broker, the payloads and the plant's database.
inline constexpr int kMqttConnect = 4110;
inline constexpr int kMqttPublish = 4120;
inline constexpr int kDecodePayload = 4130;
inline constexpr int kPlantDatabase = 4150;

}  // namespace pelm::step
