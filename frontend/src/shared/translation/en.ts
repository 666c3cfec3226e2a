import type { sharedZh } from './zh';

// Texts the shared parts show: English.
export const sharedEn: Record<keyof typeof sharedZh, string> = {
  gatewayKeyMissing: 'Enter your AI gateway key in Settings first',
  errorNetwork: 'Network connection failed. Check your network and try again.',
  errorTimeout: 'The operation timed out. Please try again later.',
  errorInvalidUrl: 'The link is not valid. Check it and try again.',
  errorIo: 'Could not read or write a local file. Check the free disk space and folder permissions.',
  errorConfig: 'A setting or data format is not valid. Check your settings.',
  errorToolMissing: 'The bundled tool {{tool}} is missing. Reinstall the app.',
  errorDetail: '{{message}} ({{detail}})',
};
