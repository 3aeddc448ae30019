#pragma once
// The program's resources: dialog templates, strings and the icon, by id.
#include <QIcon>
#include <string>

#include "DialogTemplate.h"
#include "Resource.h"

// Null for an unknown id.
const DialogTemplate* FindDialogTemplate(int nId);

// Empty for an unknown id. UTF-8.
std::string LoadResourceString(int nId);

// Qt resource path of an icon; empty for an unknown id.
const char* ResourceIconPath(int nId);
QIcon LoadResourceIcon(int nId);
