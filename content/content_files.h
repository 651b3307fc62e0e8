#pragma once
// The files the content tool writes into its output folder.
constexpr char CONTENT_DEMO_FILE[] = "demo.dmo";
constexpr char CONTENT_MUSIC_FILE[] = "music.mp3";
constexpr char CONTENT_PROGRESS_TITLE_FILE[] = "title_210.tbm";
constexpr char CONTENT_SETUP_TITLE_FILE[] = "title_211.tbm";
