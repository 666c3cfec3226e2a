/// <reference types="vite/client" />

// The update feed's address, from the updater's build-time settings.
declare const __UPDATE_FEED_URL__: string;
