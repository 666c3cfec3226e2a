import type { videoZh } from './zh';

// The video tools screen: English texts.
export const videoEn: Record<keyof typeof videoZh, string> = {
  videoUrlPlaceholder: 'Paste a video URL, such as Bilibili, Douyin, Xiaohongshu, Weibo, or YouTube',
  parseVideo: 'Parse',
  videoNoLink: '没有识别到可解析的视频链接',
  videoOpenFailed: '本地文件打开失败',
  videoParseFailed: 'Failed to parse video',
  videoDownloadFailed: 'Failed to download video',
  videoDownloadTimeout: 'Video download timed out',
  videoCookieMatched: 'A matching saved cookie will be used for this platform.',
  videoCookieNotMatched: 'No matching saved cookie found. Public videos may still work.',
  videoCookieSettingsDesc:
    'Configure shared platform cookies for video parsing. RSSHub settings are only used in Trending News.',
  videoUntitled: 'Untitled video',
  prepareVideoDownload: 'Download locally',
  downloadParsedFile: 'Open local file',
  videoTaskStatus: 'Task',
  videoDownloadDir: 'Saved to',
  videoCopywriting: 'Copy',
  videoSubtitles: 'Subtitles',
  videoResolution: 'Resolution',
  videoBestQuality: 'Best quality',
  sendToVideoCreation: 'Send to Video',
  sendToShortDrama: 'Send to Short Drama',
};
