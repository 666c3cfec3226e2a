import i18next from 'i18next';
import { isFetchFailure, toUserMessage } from '../../shared/errors/user_message';
import type { FrameStore } from '../frame_store';
import { checkUpdateAvailability, installUpdateAndRelaunch, type UpdateCheckResult } from './update_shell';

const FOLDER_NOT_WRITABLE = /the program's folder (.+) is not writable|cannot write beside the program's folder (.+?): /;

// The shell's reason in words: a folder the user cannot write (an install
// made as another user is updated the way it was installed), a feed that
// cannot be reached, or the shell's own text after what failed.
export function updateFailureText(reason: unknown, fallbackKey: string): string {
  const text = (reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '').trim();
  const folder = FOLDER_NOT_WRITABLE.exec(text);
  if (folder) return i18next.t('updateFolderNotWritable', { folder: folder[1] ?? folder[2] });
  if (isFetchFailure(reason) || /^manifest_http_\d+$/.test(text)) return i18next.t('updateServiceUnreachable');
  const fallback = i18next.t(fallbackKey);
  const detail = toUserMessage(text, '');
  return detail ? i18next.t('errorDetail', { message: fallback, detail }) : fallback;
}

// A check from the start-up (silent: nothing is said unless a release is
// found) or from the settings card.
export async function runUpdateCheck(
  frame: FrameStore,
  { silent = false }: { silent?: boolean } = {},
): Promise<UpdateCheckResult | null> {
  frame.setState(silent ? { checkingUpdate: true } : { checkingUpdate: true, updateMessage: '' });
  try {
    const result = await checkUpdateAvailability();
    if (result?.available) {
      frame.setState({ updateInfo: result, updateMessage: '' });
      return result;
    }
    frame.setState(silent ? { updateInfo: null } : { updateInfo: null, updateMessage: i18next.t('updateAlreadyLatest') });
    return result;
  } catch (reason) {
    if (!silent) frame.setState({ updateMessage: updateFailureText(reason, 'updateCheckFailed') });
    return null;
  } finally {
    frame.setState({ checkingUpdate: false });
  }
}

// Downloads and installs the offered release; on success the shell restarts
// the program, so the buttons stay disabled until then.
export async function startUpdateInstall(frame: FrameStore): Promise<void> {
  const update = frame.getState().updateInfo?.update;
  if (!update) {
    frame.setState({ updateMessage: i18next.t('updatePackageNotReady') });
    return;
  }
  frame.setState({ installingUpdate: true, updateMessage: '', updateProgress: '' });
  try {
    await installUpdateAndRelaunch(update, (event) => {
      frame.setState({ updateProgress: i18next.t(event.event === 'Finished' ? 'updateInstalling' : 'updateDownloading') });
    });
  } catch (reason) {
    frame.setState({
      updateMessage: updateFailureText(reason, 'updateInstallFailed'),
      updateProgress: '',
      installingUpdate: false,
    });
  }
}
