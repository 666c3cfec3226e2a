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
  errorRequestFailed: 'The request failed. Please try again later.',
  errorBadGateway: 'The gateway upstream answered with an error (502); the service is unavailable for now. Please try again later.',
  errorGatewayTimeout: 'Generation upstream timed out (524); the task may still be running there. Please try again later.',
  errorDetail: '{{message}} ({{detail}})',
};
