// The page as it was parsed, for "save the page": a copy of the document
// taken before any script changes it (main.js runs this module first; module
// scripts run once the whole document is parsed).
export const pageSource = document.documentElement.cloneNode(true);
