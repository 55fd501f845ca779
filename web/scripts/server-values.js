// Filled in by the server when it sends the page.

export const LAN_URL = '__LAN_URL__';
export const WS_URL = '__WS_URL__';
export const LOGO_URI = '__LOGO_URI__';
