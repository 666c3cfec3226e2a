import { toUserMessage } from '../shared/errors/user_message';
import { isBilibiliUrl, isDouyinUrl, isXiaohongshuUrl, isYouTubeUrl } from './video_links';

const XIAOHONGSHU_HINT =
  '小红书页面可能返回了登录、验证码或风控页。客户端已支持 xiaohongshu.com、xhslink.com 短链和 Cookie 文件导入；如果填入当前页面完整 Cookie 后仍失败，需要改用浏览器插件辅助提取页面里的视频信息。';

// What each platform's refusals usually mean, and what the user can do.
const PLATFORM_HINTS: ReadonlyArray<{ test(link: string): boolean; pattern: RegExp; hint: string }> = [
  {
    test: isBilibiliUrl,
    pattern: /HTTP Error 412|Precondition Failed|412/,
    hint: 'B站触发了风控校验。请点击右下角 Cookie 按钮，给 B站 填入当前登录账号的 SESSDATA 等 Cookie 后再试。',
  },
  {
    test: isDouyinUrl,
    pattern: /Fresh cookies|cookies.*needed|Failed to parse JSON/i,
    hint: '抖音返回了风控页或空响应，yt-dlp 没拿到可解析 JSON。已支持 Cookie Editor 的 JSON、Netscape cookies.txt 和普通 Cookie 字符串；如果仍失败，通常不是少某一个固定字段，而是当前链接/账号/IP 触发了抖音实时校验，yt-dlp 的 Douyin 解析器暂时绕不过。',
  },
  {
    test: isXiaohongshuUrl,
    pattern: /captcha|verify|login|cookies|forbidden|403|unable to extract|unsupported url/i,
    hint: XIAOHONGSHU_HINT,
  },
  {
    test: isYouTubeUrl,
    pattern: /sign in|login|cookies|bot|confirm|private|members-only|age-restricted|po token/i,
    hint: 'YouTube 受限内容需要 YouTube/Google Cookie；部分视频还会要求 PO Token。当前客户端已支持 YouTube Cookie 导入，普通公开视频可直接解析。',
  },
];

export function videoErrorMessage(failure: unknown, fallback: string, link: string): string {
  const message = toUserMessage(failure, fallback);
  const rule = PLATFORM_HINTS.find(({ test, pattern }) => test(link) && pattern.test(message));
  return rule ? `${message}\n\n${rule.hint}` : message;
}
