#pragma once
inline constexpr const char* title_text = " Title ";
