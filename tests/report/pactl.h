// Asks the audio server what it holds, through pactl, so the report can be checked against the
// server's own answers.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdio>
#include <string>

// Runs a command; its standard output, or nothing with ok false when it fails.
inline std::string RunCommand(const std::string& command, bool* ok) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    *ok = false;
    return output;
  }
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) output.append(chunk, n);
  *ok = pclose(pipe) == 0;
  return output;
}

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The server's record of one sink or source ("sinks" or "sources"), found by name; empty when
// there is none.
inline QJsonObject DeviceRecord(const char* kind, const std::string& name) {
  bool ok = false;
  const std::string json = RunCommand(std::string("pactl -f json list ") + kind, &ok);
  if (!ok) return {};
  for (const QJsonValue& device :
       QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
    if (device["name"].toString().toStdString() == name) return device.toObject();
  }
  return {};
}

inline bool ListsFormat(const QJsonObject& device, const char* format) {
  return device["formats"].toArray().contains(QJsonValue(format));
}
