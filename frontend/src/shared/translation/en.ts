import type { sharedZh } from './zh';

// Texts the shared parts show: English.
export const sharedEn: Record<keyof typeof sharedZh, string> = {
  gatewayKeyMissing: 'Enter your AI gateway key in Settings first',
};
